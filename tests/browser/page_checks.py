"""Checks of report.html as a reader meets it: the layout of the pictures'
texts, the first screen, the printout's headings, a phone's width and the
contrast of every text colour on its background. Each check appends what
it found wrong to a list of failures."""
import re
import subprocess

# Off-screen sections are laid out only when scrolled to; the checks that
# measure need every one laid out.
LAY_OUT_ALL = r"""
(function(){
  var style = document.createElement("style");
  style.textContent = "section.pair,#variables{content-visibility:visible !important}";
  document.head.appendChild(style);
  return document.body.offsetHeight;
})()
"""

# Every text of every picture as a box in its picture's own units (from
# getBBox through the text's transform), with the rectangle of the scale
# box it belongs to, if any.
TEXT_BOXES = r"""
(function(){
  function box(element, svg){
    var b = element.getBBox();
    var m = svg.getScreenCTM().inverse().multiply(element.getScreenCTM());
    var xs = [], ys = [];
    [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height],
     [b.x + b.width, b.y + b.height]].forEach(function(p){
      xs.push(m.a * p[0] + m.c * p[1] + m.e);
      ys.push(m.b * p[0] + m.d * p[1] + m.f);
    });
    return [Math.min.apply(null, xs), Math.min.apply(null, ys),
            Math.max.apply(null, xs), Math.max.apply(null, ys)];
  }
  var pictures = [];
  document.querySelectorAll("svg").forEach(function(svg){
    var view = svg.viewBox.baseVal;
    if (!view || !view.width) return;
    var texts = [];
    svg.querySelectorAll("text").forEach(function(text){
      if (!text.textContent) return;
      var group = text.closest("g.category");
      var rect = group ? group.querySelector("rect") : null;
      texts.push({text: text.textContent, box: box(text, svg),
                  within: rect ? box(rect, svg) : null});
    });
    pictures.push({label: svg.getAttribute("aria-label"), width: view.width,
                   height: view.height, texts: texts});
  });
  return pictures;
})()
"""


def check_text_boxes(pictures, failures, slack=0.5):
    """No text leaves its picture, overlaps another, or leaves its box."""
    for picture in pictures:
        texts = picture["texts"]
        name = picture["label"]
        for t in texts:
            x0, y0, x1, y1 = t["box"]
            if x0 < -slack or y0 < -slack or x1 > picture["width"] + slack or \
                    y1 > picture["height"] + slack:
                failures.append("%s: text %r at %s leaves the picture (%s x %s)"
                                % (name, t["text"], [round(v) for v in t["box"]],
                                   picture["width"], picture["height"]))
            if t["within"]:
                bx0, by0, bx1, by1 = t["within"]
                if x0 < bx0 - slack or x1 > bx1 + slack:
                    failures.append("%s: text %r runs out of its box" % (name, t["text"]))
        boxes = sorted(texts, key=lambda t: t["box"][0])
        for k, a in enumerate(boxes):
            for b in boxes[k + 1:]:
                if b["box"][0] >= a["box"][2] - slack:
                    break
                if min(a["box"][3], b["box"][3]) - max(a["box"][1], b["box"][1]) > slack and \
                        min(a["box"][2], b["box"][2]) - max(a["box"][0], b["box"][0]) > slack:
                    failures.append("%s: texts %r and %r overlap" % (name, a["text"], b["text"]))


# What the first screen of 1280 x 900 shows: the lead, and each retained
# pair's row with the texts of its cells if the row is on the screen.
FIRST_SCREEN = r"""
(function(){
  var height = window.innerHeight;
  var lead = document.querySelector("#findings .lead");
  var rows = Array.prototype.map.call(
      document.querySelectorAll("table.retained-pairs tbody tr"), function(row){
    var r = row.getBoundingClientRect();
    return {seen: r.bottom <= height,
            cells: Array.prototype.map.call(row.cells, function(c){ return c.textContent; })};
  });
  var account = document.querySelector("table.account");
  return {lead: lead && lead.getBoundingClientRect().bottom <= height ? lead.textContent : null,
          rows: rows, scrolled: window.scrollY,
          account: account ? account.getBoundingClientRect().bottom <= height : null};
})()
"""


def check_first_screen(screen, retained, failures, must_show=5):
    """`retained`: per retained pair in the sorted result's order, the texts
    its row must hold (names and labels of both variables, r34)."""
    if not screen["lead"]:
        failures.append("first screen: no account of the pairs examined")
    elif "%d retained" % len(retained) not in screen["lead"] and not (
            not retained and "none retained" in screen["lead"]):
        failures.append("first screen: the lead %r does not give %d retained"
                        % (screen["lead"], len(retained)))
    if len(screen["rows"]) != len(retained):
        failures.append("first screen: %d retained rows, expected %d"
                        % (len(screen["rows"]), len(retained)))
        return
    for k, (row, wanted) in enumerate(zip(screen["rows"], retained)):
        if k < must_show and not row["seen"]:
            failures.append("first screen: retained pair %d is below the first screen" % (k + 1))
        cells = " | ".join(row["cells"])
        for text in wanted:
            if text not in cells:
                failures.append("first screen: row %d (%s) lacks %r" % (k + 1, cells, text))
    if not retained and not screen["account"]:
        failures.append("first screen: nothing retained, but the reasons are not on it")


# Texts of the headings of every table and of every section.
HEADINGS = r"""
(function(){
  var heads = [];
  document.querySelectorAll("thead th").forEach(function(th){
    var button = th.querySelector("button");
    heads.push((button ? button.firstChild.textContent : th.textContent).trim());
  });
  document.querySelectorAll("h1, h2, h3, h4").forEach(function(h){
    heads.push(h.textContent.trim());
  });
  return heads;
})()
"""


def check_printed_headings(pdf_path, headings, failures):
    """Every heading the screen shows is in the printed PDF's text."""
    text = subprocess.run(["pdftotext", "-raw", pdf_path, "-"], check=True,
                          stdout=subprocess.PIPE).stdout.decode("utf-8")
    # A long heading may break anywhere in print: compare without blanks.
    text = re.sub(r"\s+", "", text)
    missing = sorted({h for h in headings if h and re.sub(r"\s+", "", h) not in text})
    if missing:
        failures.append("printed: %d headings missing from the PDF's text, e.g. %r"
                        % (len(missing), missing[:5]))


# At phone width: does the page scroll sideways, and the smallest text of a
# picture as it is drawn, in pixels.
PHONE = r"""
(function(){
  var root = document.documentElement;
  var smallest = null, where = null;
  document.querySelectorAll("svg").forEach(function(svg){
    var view = svg.viewBox.baseVal;
    if (!view || !view.width) return;
    var scale = svg.getBoundingClientRect().width / view.width;
    svg.querySelectorAll("text").forEach(function(text){
      var size = parseFloat(getComputedStyle(text).fontSize) * scale;
      if (smallest === null || size < smallest) {
        smallest = size; where = svg.getAttribute("aria-label");
      }
    });
  });
  var wide = Array.prototype.filter.call(document.querySelectorAll("body *"), function(e){
    var r = e.getBoundingClientRect();
    return r.right > root.clientWidth + 1 && !e.closest(".table-wrap, figure, .pair-map, pre");
  }).slice(0, 3).map(function(e){ return e.tagName + "." + e.className; });
  return {scrollWidth: root.scrollWidth, clientWidth: root.clientWidth,
          smallest: smallest, where: where, wide: wide};
})()
"""


def check_phone(phone, failures, smallest_px=10):
    if phone["scrollWidth"] > phone["clientWidth"]:
        failures.append("at 390 px the page scrolls sideways: %d > %d (%s)"
                        % (phone["scrollWidth"], phone["clientWidth"], phone["wide"]))
    if phone["smallest"] is not None and phone["smallest"] < smallest_px:
        failures.append("at 390 px a text of %r is drawn at %.1f px"
                        % (phone["where"], phone["smallest"]))


# Every text colour with the colour behind it: for the page's text the
# nearest background of an enclosing element, for a picture's text the
# shape drawn last under its middle.
COLOURS = r"""
(function(){
  function backgroundOf(element){
    for (var e = element; e; e = e.parentElement) {
      var c = getComputedStyle(e).backgroundColor;
      if (c && c !== "transparent" && !/rgba\(.*, 0\)$/.test(c)) return c;
    }
    return "rgb(255, 255, 255)";
  }
  function visible(e){ return e.getClientRects().length > 0; }
  var pairs = {};
  function add(fore, back, where){
    var key = fore + " on " + back;
    if (!pairs[key]) pairs[key] = {fore: fore, back: back, where: where};
  }
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var parent = node.parentElement;
    if (!node.textContent.trim() || !parent || parent.closest("svg, script, style, title") ||
        !visible(parent) || parent.closest("[hidden]")) continue;
    add(getComputedStyle(parent).color, backgroundOf(parent), parent.tagName + "." + parent.className);
  }
  document.querySelectorAll("svg text").forEach(function(text){
    if (!text.textContent || !visible(text)) return;
    var svg = text.ownerSVGElement;
    // The middle of the text in the picture's units, then in each shape's.
    var b = text.getBBox();
    var middle = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2)
        .matrixTransform(svg.getScreenCTM().inverse().multiply(text.getScreenCTM()));
    var behind = null;
    var shapes = svg.querySelectorAll("rect, path");
    for (var k = 0; k < shapes.length; k++) {
      var shape = shapes[k];
      if (shape.closest("defs")) continue;
      if (shape.compareDocumentPosition(text) & Node.DOCUMENT_POSITION_PRECEDING) break;
      var local = middle.matrixTransform(
          shape.getScreenCTM().inverse().multiply(svg.getScreenCTM()));
      var fill = getComputedStyle(shape).fill;
      if (shape.isPointInFill(local) && fill !== "none" && fill !== "transparent" &&
          !/rgba\(.*, 0\)$/.test(fill)) behind = fill;
    }
    if (behind && behind.indexOf("url(") >= 0) behind = "rgb(247, 247, 247)";
    add(getComputedStyle(text).fill, behind || backgroundOf(svg), "svg " + text.getAttribute("class"));
  });
  return Object.keys(pairs).map(function(k){ return pairs[k]; });
})()
"""


def parse_colour(text):
    values = [float(v) for v in re.findall(r"[\d.]+", text)]
    if len(values) < 3:
        raise ValueError("not a colour: %r" % text)
    return values[:3]


def luminance(rgb):
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(fore, back):
    a, b = sorted((luminance(parse_colour(fore)), luminance(parse_colour(back))), reverse=True)
    return (a + 0.05) / (b + 0.05)


def check_contrast(pairs, failures, least=4.5):
    for pair in pairs:
        ratio = contrast(pair["fore"], pair["back"])
        if ratio < least:
            failures.append("contrast %.2f:1 of %s on %s (%s)"
                            % (ratio, pair["fore"], pair["back"], pair["where"]))
    return len(pairs)
