#!/usr/bin/env python3
"""The Stability section of report.html in headless Chromium.

    stability_in_browser.py MEROVANT_STABILITY MEROVANT_REPORT SOURCE_DIR

merovant-stability runs 30 replicates of the example survey, merovant-report
makes the page with --stability, and the rendered page must show, for every
pair the base run retained and in the file's order, its share and interval
as stability.csv gives them, a bar of that share drawn at its width, and
under the second heading exactly the other pairs retained in at least half
of the replicates; with no script errors and within a 1280 px window.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_driver import Chromium  # noqa: E402

QUERY = r"""
(() => {
  const section = document.querySelector('section#stability');
  if (!section) return null;
  const tables = [...section.querySelectorAll('table.stability')];
  const heads = [...section.querySelectorAll('h3')].map(h => h.textContent);
  const rows = t => [...t.querySelectorAll('tbody tr')].map(tr => {
    const bar = tr.querySelector('svg.stability-bar');
    const fill = bar.querySelectorAll('rect')[1];
    return {pair: tr.cells[0].textContent, href: (tr.querySelector('a') || {}).hash || '',
            share: tr.cells[2].textContent, fill: parseFloat(fill.getAttribute('width')),
            drawn: fill.getBoundingClientRect().width, bar: bar.getBoundingClientRect().width};
  });
  const after = h => {
    let node = [...section.querySelectorAll('h3')].find(x => x.textContent === h).nextElementSibling;
    return node && node.tagName === 'TABLE' ? rows(node) : [];
  };
  return {heads, base: after(heads[0]), often: after(heads[1]), visible: section.offsetHeight,
          width: document.documentElement.scrollWidth,
          contents: [...document.querySelectorAll('nav a')].map(a => a.hash)};
})()
"""


def percent(value):
    return '%d\u00a0%%' % round(float(value) * 100)


def main():
    program, report, source = sys.argv[1:4]
    work = tempfile.mkdtemp()
    failures = []
    try:
        study = os.path.join(work, 'study')
        subprocess.run([program, os.path.join(source, 'examples', 'survey'), study,
                        '--replicates', '30', '--list', 'd:VARS.TXT', '--variables', '10',
                        '--sample-size', '600', '--jobs', '4'], check=True,
                       stderr=subprocess.DEVNULL)
        out = os.path.join(work, 'report')
        subprocess.run([report, os.path.join(study, 'base', 'results.jsonl'), out, '--stability',
                        os.path.join(study, 'stability.csv')], check=True)
        with open(os.path.join(study, 'stability.csv'), newline='', encoding='utf-8') as f:
            rows = list(csv.DictReader(f))
        base = [r for r in rows if r['base_retained'] == '1']
        often = sorted((r for r in rows if r['base_retained'] != '1' and
                        float(r['retained_share']) >= 0.5),
                       key=lambda r: -float(r['retained_share']))
        with Chromium() as browser:
            browser.open(os.path.join(out, 'report.html'))
            dom = browser.evaluate(QUERY)
            failures.extend(browser.errors())
        if dom is None:
            failures.append('the page has no Stability section')
        else:
            if '#stability' not in dom['contents']:
                failures.append('the contents do not list the Stability section')
            if dom['visible'] <= 0 or dom['width'] > 1280:
                failures.append('section height %s, page width %s' % (dom['visible'], dom['width']))
            for label, want, shown in (('base', base, dom['base']), ('often', often, dom['often'])):
                if len(want) != len(shown):
                    failures.append('%s: %d rows shown, the file has %d' % (label, len(shown), len(want)))
                    continue
                for row, cell in zip(want, shown):
                    expected = '%s \u00d7 %s' % (row['name_j'], row['name_i'])
                    if cell['pair'] != expected:
                        failures.append('%s: row %r, expected %r' % (label, cell['pair'], expected))
                    text = '%s of %s, %s (%s\u2013%s)' % (row['retained'], row['replicates'],
                                                        percent(row['retained_share']),
                                                        percent(row['retained_low']),
                                                        percent(row['retained_high']))
                    if cell['share'] != text:
                        failures.append('%s: share %r, expected %r' % (label, cell['share'], text))
                    width = float(row['retained_share']) * 160
                    if abs(cell['fill'] - width) > 0.06 or abs(cell['drawn'] - width) > 1.0 or \
                            abs(cell['bar'] - 160) > 1.0:
                        failures.append('%s: %s drawn %.1f px of %.1f, expected %.1f'
                                        % (label, expected, cell['drawn'], cell['bar'], width))
                    if label == 'base' and cell['href'] != '#pair-%s-%s' % (row['i'], row['j']):
                        failures.append('%s does not link to its section' % expected)
        print('%d pairs retained in the base run, %d often in the replicates only'
              % (len(base), len(often)))
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print('FAIL: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
