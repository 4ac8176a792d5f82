"""The files of a survey as merovant reads them, shared by the survey
generators of examples/, bench/ and tests/model/:

- one case file KARTE<name> per variable: one line per case, the code in
  the variable's columns;
- the variable list VARS.TXT: one record of six items per variable;
- answers.txt: the four typed answers (list, M, N, first variable).

The generators decide what a survey holds; this module decides how it is
written down, so the three cannot drift apart on the layout.
"""
import os


def ordinal(value, cuts):
    """Category 1..len(cuts)+1 of a value by ascending cut points: how the
    generators turn a latent value into an answer code."""
    k = 1
    for c in cuts:
        if value > c:
            k += 1
    return k


def case_line(number, start, width, code):
    """The respondent number, then the code right-aligned in columns
    start..start+width-1. Without a code (None) the line ends after the
    number, before the code's columns: no answer."""
    if code is None:
        return number
    return number.ljust(start - 1) + str(code).rjust(width)


def write_lines(path, lines, end='\r\n'):
    """Writes text or byte lines, each ending in `end`."""
    if lines and isinstance(lines[0], bytes):
        data = b''.join(line + end.encode('ascii') for line in lines)
    else:
        data = ''.join(line + end for line in lines).encode('ascii')
    with open(path, 'wb') as f:
        f.write(data)


def write_case_file(directory, name, lines, end='\r\n'):
    write_lines(os.path.join(directory, 'KARTE' + name), lines, end)


def write_variable_list(directory, records, end='\r\n'):
    """records: the six item texts of every variable, as they are to stand
    in the file (quoted where the caller wants quotes)."""
    write_lines(os.path.join(directory, 'VARS.TXT'), [','.join(r) for r in records], end)


def write_answers(directory, count, sample_size, first=1, list_path='d:VARS.TXT'):
    with open(os.path.join(directory, 'answers.txt'), 'wb') as f:
        f.write(('%s\n%d\n%d\n%d\n' % (list_path, count, sample_size, first)).encode('ascii'))
