// Every term of the listings and the console, in plain English and German.
#include <array>
#include <string_view>

#include "report/html/html_report_parts.h"

namespace report {

namespace {

// The views point into string literals, which last as long as the program, so a Term owns nothing
// and the table needs no set-up at run time.
struct Term {
  std::string_view term;
  std::string_view english;
  std::string_view german;
};

// The entries appear on the page in this order. The size is part of the type: a further entry
// without raising 16 does not compile, while a removed one would leave an empty row at the end.
// Umlauts and signs are written as UTF-8 bytes, and a literal must be split where the next letter
// is a hex digit: "\xC3\xBC" stands apart from "ber", since "b" and "e" would otherwise join the
// escape. For the distance formula, r = 1 gives ln(1) = 0 and r = 0 gives ln(0.5), about -0.69.
constexpr std::array<Term, 16> kTerms = {{
    {"Skalierung von hinten",
     "The scale table of a pass, read from the last category in scale order back to the first.",
     "Die Skalentabelle eines Durchgangs, von der letzten Kategorie der Skalenordnung zur ersten "
     "gelesen."},
    {"Kateg.", "The category code (in passes 5 and 6: a value of an earlier scale).",
     "Der Kategoriencode (in den Durchg\xC3\xA4ngen 5 und 6: ein Wert einer fr\xC3\xBC"
     "heren Skala)."},
    {"r diago.",
     "The correlation of the answer profiles of this category and its neighbour in scale order: "
     "the diagonal next to the main diagonal of the correlation table.",
     "Die Korrelation der Antwortprofile dieser Kategorie und ihrer Nachbarin in der "
     "Skalenordnung: die Nebendiagonale der Korrelationstabelle."},
    {"LN direkt",
     "The distance to the neighbour: ln(r \xC3\x97 0.5 + 0.5), 0 for identical profiles, more "
     "negative the less alike they are.",
     "Der Abstand zur Nachbarin: ln(r \xC3\x97 0,5 + 0,5), 0 bei gleichen Profilen, umso "
     "negativer, je weniger sie sich gleichen."},
    {"LN Kum.", "The distances added up from the end of the scale: the position on the scale.",
     "Die vom Ende der Skala aufsummierten Abst\xC3\xA4nde: die Lage auf der Skala."},
    {"Wert",
     "The new value (0, 1 or 2) of the category: the cumulated distance stretched onto 0 to 2 "
     "and rounded; the table counts it from the back.",
     "Der neue Wert (0, 1 oder 2) der Kategorie: der kumulierte Abstand auf 0 bis 2 gestreckt "
     "und gerundet; die Tabelle z\xC3\xA4hlt ihn von hinten."},
    {"zu", "\"5 zu 3\": category 5 was combined into category 3 (its cases are counted with 3).",
     "\"5 zu 3\": Kategorie 5 wurde mit Kategorie 3 zusammengelegt (ihre F\xC3\xA4lle "
     "z\xC3\xA4hlen bei 3)."},
    {"Komb Ties",
     "The two numbers after it count the combinations of the pass made because two neighbours "
     "had identical profiles (ties) and because the chain of categories broke.",
     "Die zwei Zahlen danach z\xC3\xA4hlen die Zusammenlegungen des Durchgangs wegen gleicher "
     "Profile zweier Nachbarn (Ties) und wegen eines Bruchs der Kategorienkette."},
    {"Die addierten Beobachtungen",
     "The cross table of the pass after all combinations: counts of cases, one row per category "
     "of the scaled variable.",
     "Die Kreuztabelle des Durchgangs nach allen Zusammenlegungen: Fallzahlen, eine Zeile je "
     "Kategorie der skalierten Variablen."},
    {"CHI2",
     "The chi-square sum of the combined table over the cells with an expected count of at least "
     "5; the pass succeeds when it reaches twice the degrees of freedom.",
     "Die Chi-Quadrat-Summe der zusammengelegten Tabelle \xC3\xBC"
     "ber die Zellen mit einer erwarteten H\xC3\xA4ufigkeit von mindestens 5; der Durchgang "
     "gelingt, wenn sie das Doppelte der Freiheitsgrade erreicht."},
    {"!!!KEINE STRUKTUR!!!",
     "No structure: fewer than three categories were left, so no three-step scale can be made.",
     "Keine Struktur: weniger als drei Kategorien blieben \xC3\xBC"
     "brig, es l\xC3\xA4sst sich keine dreistufige Skala bilden."},
    {"Abbruch, Dichotomie",
     "Stopped, dichotomy: in passes 1 to 4 no category received the middle value 1.",
     "Abbruch wegen Dichotomie: in den Durchg\xC3\xA4ngen 1 bis 4 erhielt keine Kategorie den "
     "mittleren Wert 1."},
    {"EINE KATEGORIE IST KONSTANTE, ABBRUCH!",
     "A category has the same count in every reference category; the pass stops.",
     "Eine Kategorie hat in jeder Bezugskategorie dieselbe Fallzahl; der Durchgang bricht ab."},
    {"r12, r34, r56",
     "The correlations of the two variables' first, second and third scales over all cases. A "
     "pair is retained only when all three have the same size: the scales then describe the "
     "pair the same way whichever variable is scaled first.",
     "Die Korrelationen der ersten, zweiten und dritten Skalen beider Variablen \xC3\xBC"
     "ber alle F\xC3\xA4lle. Ein Paar wird nur behalten, wenn alle drei gleich gro\xC3\x9F "
     "sind: dann beschreiben die Skalen das Paar gleich, gleich welche Variable zuerst "
     "skaliert wird."},
    {"scatter",
     "The 3 \xC3\x97 3 table of cases by the second-scale values of both variables (rows: the "
     "later variable j, columns: the earlier variable i).",
     "Die 3 \xC3\x97 3-Tabelle der F\xC3\xA4lle nach den Werten der zweiten Skalen beider "
     "Variablen (Zeilen: die sp\xC3\xA4tere Variable j, Spalten: die fr\xC3\xBC"
     "here Variable i)."},
    {"SELECT CASE / CASE ELSE",
     "The recode fragment of a pass: each CASE line gives its codes a new value; codes under "
     "CASE ELSE get none.",
     "Das Umkodierungsfragment eines Durchgangs: jede CASE-Zeile gibt ihren Codes einen neuen "
     "Wert; Codes unter CASE ELSE erhalten keinen."},
}};

}  // namespace

// Takes nothing from the run, so the section is the same in each report. Elements are closed by
// position and not by name: each Close ends the innermost open element, and the calls must balance
// the Open calls before the function returns.
void WriteGlossary(Markup* markup) {
  markup->Open("section", {{"id", "glossary"}});
  markup->Element("h2", "Glossary");
  // This note and the entry for r12, r34 and r56 explain the same rule, so a change to one needs
  // the other. Size means magnitude here: -.5 and +.5 are equally strong and differ in direction
  // alone.
  markup->Element(
      "p",
      "Reading the three correlations: r12 compares the first scales (each variable "
      "scaled over the other's codes), r34 the second scales (each scaled over the "
      "other's first scale), r56 the third. Equal sizes mean the scaling is stable; the "
      "sign only says which end of the scales goes with which. The sorted result file "
      "puts the strongest r34 first.",
      {{"class", "note"}});
  // The style sheet lets this wrapper scroll sideways, so three columns of long text do not widen
  // the page on a small screen.
  markup->Open("div", {{"class", "table-wrap"}});
  // The class list holds neither "sortable" nor "filterable", so the page script leaves the rows
  // in the order of kTerms and adds no filter box.
  markup->Open("table", {{"class", "glossary"}});
  markup->Open("thead");
  markup->Open("tr");
  markup->Element("th", "Term");
  markup->Element("th", "English");
  // The language mark lets browsers and screen readers hyphenate and pronounce the column as
  // German.
  markup->Element("th", "Deutsch", {{"lang", "de"}});
  // The two calls end the row and then thead; without both, tbody would be nested inside the head.
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const Term& term : kTerms) {
    markup->Open("tr");
    // Terms are marked as German like the third column, while the English cell carries no mark and
    // takes the language of its surroundings.
    markup->Element("td", term.term, {{"lang", "de"}});
    markup->Element("td", term.english);
    markup->Element("td", term.german, {{"lang", "de"}});
    markup->Close();
  }
  // Four elements are still open here, closed from the inside out: tbody, table, the wrapper and
  // the section. An element added around the table needs one more call.
  markup->Close();
  markup->Close();
  markup->Close();
  markup->Close();
}

}  // namespace report
