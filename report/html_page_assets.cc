/*
 * Holds the style sheet and the script of the report page as constant text. The style sheet covers
 * screen and print; the script makes tables sortable and shows a hover text over a large pair map.
 * Both find their elements by class, id and data attributes, so renaming one of these in the
 * markup alone switches the matching feature off without an error. Sorting is set up first, since
 * the script returns early on a page without a hover table.
 */
#include "report/html_page_assets.h"

namespace report {

namespace {

// Everything between the delimiters reaches the browser, so notes inside must be CSS comments. The
// print block has to stay last: a media query adds no weight to a selector, and its
// content-visibility rule overrides the screen rule for the same sections by order alone. The
// hover box ignores the pointer so that it cannot take mouse events from the map beneath it, while
// the transparent hit cells take them although they show nothing. Its fixed position matches the
// window coordinates the script sets.
constexpr std::string_view kStyleSheet = R"css(
:root{color-scheme:light}
body{font:15px/1.45 system-ui,"Segoe UI",Helvetica,Arial,sans-serif;color:#1a1a1a;
 background:#fff;margin:0 auto;max-width:1240px;padding:16px 20px}
h1{font-size:1.6em;margin:.2em 0 .6em}
h2{font-size:1.3em;border-bottom:2px solid #444;margin-top:1.6em;padding-bottom:.15em}
h3{font-size:1.1em;margin-top:1.4em}
nav ol{columns:3;margin:.3em 0}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.15em 1.2em;margin:.5em 0}
dl.facts dt{font-weight:600}
dl.facts dd{margin:0;overflow-wrap:anywhere}
table{border-collapse:collapse;margin:.5em 0}
th,td{border:1px solid #bbb;padding:.15em .45em;vertical-align:top}
th{background:#eee;text-align:left}
td.num{text-align:right;font-variant-numeric:tabular-nums}
td a{white-space:nowrap}
.table-wrap{overflow-x:auto;max-width:100%}
th button{font:inherit;font-weight:600;background:none;border:0;padding:0;cursor:pointer;
 text-decoration:underline dotted}
svg{max-width:100%;height:auto;display:block}
svg text{font-family:system-ui,Helvetica,Arial,sans-serif;font-size:12px;fill:#1a1a1a}
svg text.light{fill:#fff}
.pair-map-picture .cell{stroke:#fff;stroke-width:1}
.pair-map-picture .hit{fill:transparent;pointer-events:all}
.map-frame{fill:#f4f4f4;stroke:#999;stroke-width:1}
.retained-mark{fill:#fff;stroke:#000;stroke-width:1.5;pointer-events:none}
.axis text{fill:#333;font-size:inherit}
.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em 1.4em}
.legend li{display:flex;align-items:center;gap:.4em}
.legend svg{display:inline-block}
.funnel-bar{fill:#277f8e}
.heat{stroke:#fff;stroke-width:1}
.scale-box{stroke:#333;stroke-width:1}
.scale-axis{stroke:#333;stroke-width:2}
.step-boundary{stroke:#999;stroke-width:1;stroke-dasharray:3 3}
.position-mark{stroke:#333;stroke-width:1}
.axis-name{font-weight:600;font-size:13px}
.code-label{font-size:12px}
pre.syntax{background:#f6f6f6;border:1px solid #ccc;padding:.5em;overflow-x:auto;
 white-space:pre-wrap;font-size:13px}
section.pair{border-top:1px solid #ccc;margin-top:1.5em}
/* A run with hundreds of retained pairs: sections off screen are laid out
   only when scrolled to. */
section.pair,#variables{content-visibility:auto;contain-intrinsic-size:auto 1600px}
.figures{display:flex;flex-wrap:wrap;gap:1em 2em;align-items:flex-start}
figure{margin:.4em 0}
figcaption{font-size:.9em;color:#444}
#pair-tip{position:fixed;pointer-events:none;background:#fff;border:1px solid #333;
 padding:.2em .5em;font-size:13px;max-width:28em;display:none;z-index:2}
.note{color:#444;font-size:.92em}
@page{size:A4;margin:14mm 12mm}
@media print{
 body{max-width:none;padding:0;font-size:10.5pt}
 nav,th button,#pair-tip{display:none}
 h2{break-after:avoid}
 section.pair{break-before:page}
 section.pair,#variables{content-visibility:visible}
 figure,table,pre,svg{break-inside:avoid}
 .table-wrap{overflow:visible}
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
  Array.prototype.forEach.call(heads,function(th,column){
    var button=document.createElement("button");
    button.type="button";
    button.textContent=th.textContent;
    th.textContent="";
    th.appendChild(button);
    var ascending=true;
    button.addEventListener("click",function(){
      var body=table.tBodies[0];
      var rows=Array.prototype.slice.call(body.rows);
      rows.sort(function(a,b){
        var x=a.cells[column],y=b.cells[column];
        var kx=x.getAttribute("data-key"),ky=y.getAttribute("data-key");
        var order;
        if(kx!==null&&ky!==null){order=parseFloat(kx)-parseFloat(ky);}
        else{order=x.textContent.localeCompare(y.textContent);}
        return ascending?order:-order;
      });
      rows.forEach(function(row){body.appendChild(row);});
      ascending=!ascending;
    });
  });
}
Array.prototype.forEach.call(document.querySelectorAll("table.sortable"),sortable);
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

// The view points at static storage and stays valid for the whole run. The text belongs in a style
// element unescaped: references are not decoded there, so an escaped quote would spoil the font
// names.
std::string_view PageStyleSheet() { return kStyleSheet; }
// Static like the style sheet, and also to be written unescaped, since it contains raw comparison
// and "&&" operators. The hover code turns the mouse position into SVG units, because the picture
// may be scaled, and then into row and column. With m = 3 and width = 2, row 1 and column 2 start
// at (1 * 3 + 2) * 2 = 10 in the places string. The code found there is a base-62 number: "1A" is
// 1 * 62 + 10 = 72, the index into the summaries. A leading "." means no text and hides the box.
std::string_view PageScript() { return kScript; }

}  // namespace report
