"""What the end-to-end tests of runs stopped by a signal check alike: the
files a run left and its summe.txt against a complete run's."""

import os
import sys
import time


def fail(message):
    print('FAIL: ' + message)
    sys.exit(1)


def files_of(out):
    found = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), 'rb') as fh:
            found[name] = fh.read()
    return found


def check_summary(killed, complete, where, torn_allowed=False):
    """summe.txt of a stopped run holds the complete run's first lines,
    whole; the last one may be a pass-1 half line finished with "   -1" as
    a failed pass 2 finishes it. With `torn_allowed` (a run that could not
    finish its line) it may end in a start of the complete run's next line.
    Gives the number of whole lines."""
    lines = killed.split(b'\r\n')
    if lines[-1] != b'' and not torn_allowed:
        fail('%s: summe.txt ends in a torn line %r' % (where, lines[-1][-40:]))
    last_torn = lines[-1]
    lines = lines[:-1]
    whole = complete.split(b'\r\n')[:-1]
    if len(lines) > len(whole):
        fail('%s: summe.txt has more lines than the complete run' % where)
    for k, line in enumerate(lines):
        if line == whole[k]:
            continue
        half = line[:-len(b'   -1')] if line.endswith(b'   -1') else None
        if k == len(lines) - 1 and half is not None and whole[k].startswith(half):
            continue
        fail('%s: summe.txt line %d is %r, the complete run has %r' % (where, k + 1, line, whole[k]))
    if last_torn and not whole[len(lines)].startswith(last_torn):
        fail('%s: summe.txt ends in %r, which the complete run never wrote' % (where, last_torn))
    return len(lines)


def signal_at(p, summary, stop_at, sig, pause):
    """Sends `sig` to the running `p` once the file `summary` holds
    `stop_at` bytes; nothing if `p` ends first."""
    while p.poll() is None:
        if os.path.exists(summary) and os.path.getsize(summary) >= stop_at:
            p.send_signal(sig)
            break
        time.sleep(pause)
