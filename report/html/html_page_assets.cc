/*
 * Keeps the page's style sheet and script as raw string literals and hands out views of them. Both
 * depend on classes, ids and data attributes that the code writing the HTML must supply, so a name
 * changed on one side has to change on the other. The script is a function that runs at once and
 * looks up its tables immediately, so it has to stand after them in the page. It sets up sorting
 * and filtering first and returns when there is no hover table; anything meant for all pages
 * belongs before that return.
 */
#include "report/html/html_page_assets.h"

namespace report {

namespace {

// Among rules of equal weight the later one wins, so the blocks for narrow screens and for print
// must stay after the general rules they override. Pair sections off screen are skipped in layout,
// with 1600px as their assumed height until they are drawn; print turns this off so that their
// content is laid out. Transparent ".hit" shapes still receive the mouse, while the retained marks
// and the tip let it through, so they do not block hovering. The map frame's fill needs an element
// with the id "not-examined" in the page.
constexpr std::string_view kStyleSheet = R"css(
:root{color-scheme:light}
body{font:15px/1.45 system-ui,"Segoe UI",Helvetica,Arial,sans-serif;color:#1a1a1a;
 background:#fff;margin:0 auto;max-width:1240px;padding:16px 20px;overflow-wrap:break-word}
a{color:#0645ad}
h1{font-size:1.6em;margin:.2em 0 0}
.subtitle{margin:.1em 0 .4em;color:#444}
h2{font-size:1.3em;border-bottom:2px solid #444;margin-top:1.4em;padding-bottom:.15em}
h3{font-size:1.1em;margin-top:1.3em}
h4{margin:1em 0 .3em}
nav ol{display:flex;flex-wrap:wrap;gap:.2em 1.6em;margin:.3em 0;padding-left:1.4em}
.lead{font-size:1.1em;margin:.4em 0}
.lead.none{font-weight:600}
dl.facts{display:grid;grid-template-columns:fit-content(40%) 1fr;gap:.15em 1.2em;margin:.5em 0}
dl.facts dt{font-weight:600;overflow-wrap:anywhere}
dl.facts dd{margin:0;overflow-wrap:anywhere}
details#settings{margin:1em 0}
details>summary{cursor:pointer;font-weight:600}
table{border-collapse:collapse;margin:.5em 0}
caption{text-align:left;font-size:.92em;color:#444;padding:.2em 0}
th,td{border:1px solid #bbb;padding:.15em .45em;vertical-align:top}
th{background:#eee;text-align:left}
th.num,td.num{text-align:right;font-variant-numeric:tabular-nums}
td.total{font-weight:600}
table.retained-pairs td,table.variables td{overflow-wrap:anywhere}
table.retained-pairs td.num,table.variables td.num{overflow-wrap:normal;white-space:nowrap}
.run-name{color:#555;font-size:.85em;margin-left:.4em;white-space:nowrap}
.table-wrap{overflow-x:auto;max-width:100%}
/* Tables written without a wrapper scroll by themselves. */
table.stability{display:block;overflow-x:auto;max-width:100%}
th button{font:inherit;font-weight:600;color:inherit;background:none;border:0;padding:0;
 cursor:pointer;text-align:inherit;text-decoration:underline dotted}
input.filter{font:inherit;margin:.4em 0 0;padding:.15em .4em;width:18em;max-width:100%}
tr[hidden]{display:none}
svg{height:auto;display:block;max-width:none}
svg.shared-parts{position:absolute;width:0;height:0;overflow:hidden}
svg text{font-family:system-ui,Helvetica,Arial,sans-serif;font-size:12px;fill:#1a1a1a}
svg text.light{fill:#fff}
.pair-map{overflow-x:auto;max-width:100%}
.pair-map-picture .cell{stroke:#fff;stroke-width:1}
.pair-map-picture .hit{fill:transparent;pointer-events:all}
.map-frame{fill:url(#not-examined);stroke:#999;stroke-width:1}
.hatch{stroke:#aaa;stroke-width:1}
.retained-mark{fill:#fff;stroke:#000;stroke-width:1.5;pointer-events:none}
.axis text{fill:#333;font-size:inherit}
.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em 1.4em}
.legend li{display:flex;align-items:center;gap:.4em}
.legend svg{display:inline-block}
.funnel-bar{fill:#277f8e}
.heat{stroke:#fff;stroke-width:1}
svg text.count{text-anchor:middle}
ul.heat-key{list-style:none;padding:0;margin:.3em 0;display:flex;flex-wrap:wrap;gap:.3em .8em;
 font-size:.9em}
ul.heat-key li{border:1px solid #999;border-left-width:1.4em;padding:0 .35em}
.step-separator{stroke:#1a1a1a;stroke-width:2}
.scale-box{stroke:#333;stroke-width:1}
.scale-axis{stroke:#333;stroke-width:2}
.scale-tick{stroke:#333;stroke-width:1}
.step-boundary{stroke:#777;stroke-width:1;stroke-dasharray:3 3}
.position-mark{stroke:#333;stroke-width:1}
.axis-name{font-weight:600;font-size:13px}
.code-label{font-size:12px}
.count-small{font-size:11px}
pre.syntax{background:#f6f6f6;border:1px solid #ccc;padding:.5em;overflow-x:auto;
 white-space:pre-wrap;font-size:13px}
section.pair{border-top:1px solid #ccc;margin-top:1.5em}
/* A run with hundreds of retained pairs: sections off screen are laid out
   only when scrolled to. */
section.pair,#variables{content-visibility:auto;contain-intrinsic-size:auto 1600px}
.figures{display:flex;flex-wrap:wrap;gap:1em 2em;align-items:flex-start}
.figures>.table-wrap{min-width:0}
figure{margin:.4em 0;max-width:100%;overflow-x:auto;width:min-content}
figcaption{font-size:.9em;color:#444;max-width:40em}
.full-labels{font-size:.9em;margin:.3em 0}
.full-labels dt{font-weight:600}
.full-labels dd{margin:0 0 .2em 1.2em}
#pair-tip{position:fixed;pointer-events:none;background:#fff;border:1px solid #333;
 padding:.2em .5em;font-size:13px;max-width:28em;display:none;z-index:2}
.note{color:#444;font-size:.92em}
ul.advice li{margin:.3em 0}
@media (max-width:600px){
 body{padding:10px 12px}
 dl.facts{display:block}
 dl.facts dd{margin:0 0 .4em 1em}
 /* A narrow table scrolls sideways rather than breaking its names. */
 table.retained-pairs td,table.variables td{overflow-wrap:normal}
}
@page{size:A4;margin:14mm 12mm}
@media print{
 body{max-width:none;padding:0;font-size:10.5pt}
 nav,#pair-tip,input.filter,.arrow{display:none}
 th button{text-decoration:none;cursor:auto}
 h2,h3,h4,caption,figcaption{break-after:avoid}
 section.pair{break-before:page}
 /* The heading of the sections opens the page of the first one. */
 #pairs>h2{break-before:page}
 #pairs>section.pair:first-of-type{break-before:avoid}
 figure{width:auto}
 section.pair,#variables{content-visibility:visible}
 figure,pre,svg,.map-block,tr{break-inside:avoid}
 figure,.table-wrap,.pair-map{overflow:visible}
 table.stability{display:table}
 /* Paper does not scroll: tables fit the page, breaking long words. */
 table{width:100%}
 td{overflow-wrap:anywhere}
 td.num{overflow-wrap:normal;white-space:nowrap}
 svg{max-width:100%}
 details#settings::details-content{content-visibility:visible;display:block}
 a{color:inherit;text-decoration:none}
}
)css";

// Sorting of tables with class "sortable" (numbers by data-key), and the
// hover text of a large pair map from its hidden table.
constexpr std::string_view kScript = R"js(
(function(){
"use strict";
function sortable(table){
  var heads=table.tHead?table.tHead.rows[0].cells:[];
  var body=table.tBodies[0];
  Array.prototype.forEach.call(body.rows,function(row,k){row.setAttribute("data-order",k);});
  Array.prototype.forEach.call(heads,function(th,column){
    var button=document.createElement("button");
    button.type="button";
    button.textContent=th.textContent;
    var arrow=document.createElement("span");
    arrow.className="arrow";
    arrow.setAttribute("aria-hidden","true");
    button.appendChild(arrow);
    th.textContent="";
    th.appendChild(button);
    var first=th.getAttribute("data-first")==="descending"?-1:1;
    button.addEventListener("click",function(){
      var now=th.getAttribute("aria-sort");
      var direction=now==="ascending"?-1:now==="descending"?1:first;
      var rows=Array.prototype.slice.call(body.rows);
      rows.sort(function(a,b){
        var x=a.cells[column],y=b.cells[column];
        var kx=x.getAttribute("data-key"),ky=y.getAttribute("data-key");
        var order;
        if(kx!==null&&ky!==null){order=parseFloat(kx)-parseFloat(ky);}
        else{order=x.textContent.localeCompare(y.textContent);}
        // Equal keys keep the table's first order (for r34: the sorted
        // result's own order among equal sizes).
        return direction*order||(+a.getAttribute("data-order"))-(+b.getAttribute("data-order"));
      });
      rows.forEach(function(row){body.appendChild(row);});
      Array.prototype.forEach.call(heads,function(other){
        other.removeAttribute("aria-sort");
        var mark=other.querySelector(".arrow");
        if(mark){mark.textContent="";}
      });
      th.setAttribute("aria-sort",direction>0?"ascending":"descending");
      arrow.textContent=direction>0?" \u25b2":" \u25bc";
    });
  });
}
// A filter box over a long table: rows whose text holds every word typed.
function filterable(table){
  if(table.tBodies[0].rows.length<=10){return;}
  var box=document.createElement("input");
  box.type="search";
  box.className="filter";
  box.placeholder="Filter rows";
  box.setAttribute("aria-label","Filter the rows of the table below");
  var wrap=table.parentNode.classList.contains("table-wrap")?table.parentNode:table;
  wrap.parentNode.insertBefore(box,wrap);
  box.addEventListener("input",function(){
    var words=box.value.toLowerCase().split(/\s+/).filter(function(w){return w;});
    Array.prototype.forEach.call(table.tBodies[0].rows,function(row){
      var text=row.textContent.toLowerCase();
      row.hidden=!words.every(function(w){return text.indexOf(w)>=0;});
    });
  });
}
Array.prototype.forEach.call(document.querySelectorAll("table.sortable"),sortable);
Array.prototype.forEach.call(document.querySelectorAll("table.filterable"),filterable);
var hoverTable=document.querySelector(".pair-hover-table");
if(!hoverTable){return;}
var map=hoverTable.parentNode.querySelector("svg");
var names=hoverTable.querySelectorAll("ol.names li");
var summaries=hoverTable.querySelectorAll("ol.summaries li");
var m=+hoverTable.getAttribute("data-m"),cell=+hoverTable.getAttribute("data-cell");
var left=+hoverTable.getAttribute("data-left"),top=+hoverTable.getAttribute("data-top");
var width=+hoverTable.getAttribute("data-width");
var places=hoverTable.getAttribute("data-places");
var digits="0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
var tip=document.createElement("div");
tip.id="pair-tip";
document.body.appendChild(tip);
map.addEventListener("mousemove",function(event){
  var matrix=map.getScreenCTM();
  if(!matrix){return;}
  var point=map.createSVGPoint();
  point.x=event.clientX;point.y=event.clientY;
  point=point.matrixTransform(matrix.inverse());
  var column=Math.floor((point.x-left)/cell),row=Math.floor((point.y-top)/cell);
  var code=(row>=0&&column>=0&&row<m&&column<m)?places.substr((row*m+column)*width,width):".";
  if(code.charAt(0)==="."){tip.style.display="none";return;}
  var index=0;
  for(var k=0;k<code.length;k++){index=index*digits.length+digits.indexOf(code.charAt(k));}
  tip.textContent=names[row].textContent+" \u00d7 "+names[column].textContent+": "+
    summaries[index].textContent;
  tip.style.left=(event.clientX+14)+"px";
  tip.style.top=(event.clientY+14)+"px";
  tip.style.display="block";
});
map.addEventListener("mouseleave",function(){tip.style.display="none";});
})();
)js";

}  // namespace

// The view covers static text, so it stays valid for the whole run and needs no copy. The text
// belongs in a style element as it stands: browsers decode no entities there, so an escaped ">" in
// "details>summary" would break the selector. It must not contain a closing style tag.
std::string_view PageStyleSheet() { return kStyleSheet; }
// This text, too, must be embedded unescaped and hold no closing script tag. A sort falls back to
// the "data-order" numbers on equal keys, outside the direction factor, so ties keep their order
// in both directions. The hover code finds a cell's code in "places" at (row*m+column)*width: with
// m = 3, width = 2, row 1 and column 2 it reads two characters from position 10. They form a
// number in base 62, so "1A" is 1*62+10 = 72, the index of the summary. A leading "." hides the
// tip.
std::string_view PageScript() { return kScript; }

}  // namespace report
