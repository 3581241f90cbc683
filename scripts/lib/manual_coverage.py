#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The manual page keeps up with the program.

Every option that `tonewell --help` prints is a tag of the manual's OPTIONS,
and every option tagged there is in --help. Every diagnostic line the program
can print is in the manual's DIAGNOSTICS.

A diagnostic line is a line of the program's own, on the console or in a debug
log, that tells the owner how something went or why it was not done. In the
sources they are:
  - the line constants, `kSomethingLine = "..."` (a leading `#` marks a
    debug line);
  - the texts that the console lines of the network stage are joined from,
    `kSomethingText = "..."`, and every other string constant that holds
    words with a blank between them (the boot file's and --configure's
    lines, the reasons a line gives);
  - the texts the console line builders join, `std::string somethingLine(...)`
    and those of CONSOLE_TEXTS below (each of their literals that holds a
    word);
  - a literal written straight to std::cout or std::cerr.
A line with variable parts is found by its fixed parts (a text joined after
another part without the `; ` or `: ` that joins it). Left out: the dialogues'
questions, and the report of `tonewell --check` (src/check, and its first
line), which OPTIONS describes under --check and whose differences are worded
from the machine's readings; lines that only mark a step as it is taken are
named below, each with why it needs no entry.

Usage: scripts/lib/manual_coverage.py [ROOT]   (the source tree, default .)
"""
import pathlib
import re
import sys

# Lines that say a step is under way or done, which an owner has nothing to
# look up for: the debug log's progress lines and the greeting; and lines
# that are not printed at all. Keyed by the constant's or the builder's name,
# or by "builder: text" for one text of a builder.
PROGRESS = {
    'kBuildCommandLine': 'the player\'s command line as built',
    'kSchedulerBelowOutputPart': 'a part of the policy\'s progress line',
    'kSynopsis': 'the usage, the manual\'s SYNOPSIS',
    'kOwnBlockBegin': 'a comment written into dhcpcd.conf, not printed',
    'kSetAsideLine': 'a comment written into ifupdown\'s interfaces file, not printed',
    'kDebugStartedLine': 'the debug log\'s first line',
    'kInitLine': 'the interrupt stage begins',
    'kFoundLine': 'an interrupt line found',
    'kAppliedLine': 'the prefix of each mask\'s outcome, whose faults are entries',
    'kLoadNetworkStartLine': 'the network stage begins',
    'kStaticIpStartLine': 'the static address begins',
    'kDhcpStartLine': 'the DHCP road begins',
    'kStaticIpFindingLine': 'the prefix of the manager found',
    'kDhcpFindingLine': 'the prefix of the manager found',
    'kPlayerPidLine': 'the player\'s process id',
    'kSchedulerApplyingLine': 'the policy being applied',
    'kSchedulerNormalLine': 'the policy being applied at priority 1',
    'kSupervisedStartLine': 'a supervised start begins',
    'kSupervisedEndLine': 'a supervised end, said on the console as its own entry',
    'kSupervisedPauseLine': 'a pause begins',
    'kSupervisedPauseCutLine': 'a pause cut short',
    'kSupervisedToldLine': 'the prefix of a console line copied into the log',
    'kSupervisedAdoptLine': 'a running player is watched',
    'kPlayerSupervisedDebugLine': 'the console\'s own line is the entry',
    'kDebugNoKeyLine': 'the console\'s own line is the entry',
    'kRewriteFinishedLine': 'the prefix of the rewrite lines, whose texts are entries',
    'kNoPlayerReason': 'never printed: the start says the player is not running instead',
    '"Welcome to Tonewell!"': 'the greeting',
    '"Loading audio devices ..."': 'the greeting',
    '"Squeezelite started!"': 'the start\'s last line when all went well',
    '"Nothing was changed."': 'the last line of --check-answers\' report, which OPTIONS describes',
    'findingText: eth0 is managed by nobody': 'the address script\'s road, which prints no finding',
    'findingText: eth0 is managed by udhcpc': 'the address script\'s road, which prints no finding',
}

# The dialogues' questions and --check's report.
LEFT_OUT_FOLDERS = ('src/check/',)
LEFT_OUT_LINES = {'lastStartLine', 'inUseLine', 'menuLine', 'kSelectDevice'}

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CONSTANT = re.compile(r'\b(k\w*)\s*(?:\[\])?\s*=\s*((?:\s*"(?:[^"\\\n]|\\.)*")+)\s*;')
# The builders of console lines: every `somethingLine` function, and those
# named for the text they word.
CONSOLE_TEXTS = ('debugPathRefusedText', 'findingText', 'leftoverText', 'lineNotUsedText',
                 'refusedAddressText', 'stepText')
BUILDER = re.compile(r'^std::string (\w+Line|' + '|'.join(CONSOLE_TEXTS) + r')\(.*?^\}', re.M | re.S)
STREAMED = re.compile(r'std::c(?:out|err)\s*<<((?:[^;"]|"(?:[^"\\\n]|\\.)*")*);')
# Words with a blank between them: a text, not a key, a path or a number.
SENTENCE = re.compile(r'[A-Za-z]{2,} [A-Za-z]{2,}')
OPTION = re.compile(r'(?<![\w/-])(--?[A-Za-z][\w-]*)')


def unquoted(literals):
    text = ''.join(literals)
    return text.replace('\\n', '\n').replace('\\"', '"').replace('\\\\', '\\')


def plain(text):
    return ' '.join(text.split())


def fixed_part(text):
    return plain(text).lstrip(';:, ')


def troff_words(line):
    """A macro line's arguments, as troff splits and unquotes them."""
    words, word, quoted, i = [], '', False, 0
    while i < len(line):
        c = line[i]
        if quoted and c == '"' and line[i + 1:i + 2] == '"':
            word += '"'
            i += 1
        elif c == '"':
            quoted = not quoted
        elif c == ' ' and not quoted:
            if word:
                words.append(word)
            word = ''
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    return words


ESCAPES = [('\\-', '-'), ('\\%', ''), ('\\&', ''), ('\\(em', '\u2014'), ('\\(en', '\u2013'),
           ('\\(aq', "'"), ('\\(lq', '"'), ('\\(rq', '"'), ('\\ ', ' '), ('\\e', '\\')]


def rendered(source):
    """The text a page shows, its fonts and macros taken away, one line for each input line."""
    out = []
    for line in source.splitlines():
        if line.startswith('.\\"'):
            continue
        if line.startswith('.'):
            name, _, rest = line[1:].partition(' ')
            args = troff_words(rest)
            if name in ('B', 'I', 'SM', 'SB'):
                line = ' '.join(args)
            elif name in ('BI', 'BR', 'IB', 'IR', 'RB', 'RI'):
                line = ''.join(args)
            elif name in ('TP', 'TQ', 'PP', 'IP', 'RS', 'RE', 'nf', 'fi', 'LP', 'P', 'br', 'sp'):
                line = '.' + name
            elif name in ('SH', 'SS', 'TH'):
                line = '.' + name + ' ' + ' '.join(args)
            else:
                line = ' '.join(args)
        line = re.sub(r'\\f(?:[BIRP]|\(\w\w|\[\w*\])', '', line)
        for escape, shown in ESCAPES:
            line = line.replace(escape, shown)
        out.append(line)
    return out


def section(lines, title):
    """The lines of one .SH section."""
    inside, found = False, []
    for line in lines:
        if line.startswith('.SH '):
            inside = line == '.SH ' + title
            continue
        if inside:
            found.append(line)
    return found


def tags(lines):
    """The tag lines of a section's .TP and .TQ paragraphs."""
    return [lines[i + 1] for i, line in enumerate(lines[:-1]) if line in ('.TP', '.TQ')]


def diagnostic_lines(src):
    """(what, fixed parts) for each diagnostic line of the sources."""
    found = []
    for path in sorted(src.rglob('*')):
        if path.suffix not in ('.h', '.cpp'):
            continue
        text = path.read_text()
        path = path.relative_to(src.parent)
        for m in CONSTANT.finditer(text):
            literal = unquoted(LITERAL.findall(m.group(2)))
            if not (m.group(1).endswith(('Line', 'Text')) or SENTENCE.search(literal)):
                continue
            found.append((m.group(1), f'{path}: {m.group(1)}', [unquoted(LITERAL.findall(m.group(2)))]))
        for m in BUILDER.finditer(text):
            parts = [unquoted([s]) for s in LITERAL.findall(m.group(0))]
            parts = [p for p in parts if re.search(r'[A-Za-z]{2}', p)]
            if parts:
                found.append((m.group(1), f'{path}: {m.group(1)}()', parts))
        for m in STREAMED.finditer(text):
            for literal in (unquoted([s]) for s in LITERAL.findall(m.group(1))):
                if re.search(r'[A-Za-z]{2}', literal):
                    found.append((f'"{literal}"', f'{path}: "{literal}"', [literal]))
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    page = rendered((root / 'packaging/tonewell.8').read_text())
    faults = []

    usage = (root / 'src/app/usage.cpp').read_text()
    help_options = set(OPTION.findall(unquoted(LITERAL.findall(usage))))
    manual_options = set(OPTION.findall(' '.join(tags(section(page, 'OPTIONS')))))
    for option in sorted(help_options - manual_options):
        faults.append(f'{option}: in tonewell --help (src/app/usage.cpp), not a tag of OPTIONS in tonewell(8)')
    for option in sorted(manual_options - help_options):
        faults.append(f'{option}: a tag of OPTIONS in tonewell(8), not in tonewell --help (src/app/usage.cpp)')

    diagnostics = plain(' '.join(line for line in section(page, 'DIAGNOSTICS') if not line.startswith('.')))
    checked = 0
    for name, where, parts in diagnostic_lines(root / 'src'):
        if name in PROGRESS or name in LEFT_OUT_LINES or where.startswith(LEFT_OUT_FOLDERS):
            continue
        checked += 1
        for part in parts:
            if f'{name}: {fixed_part(part)}' in PROGRESS:
                continue
            if fixed_part(part) and fixed_part(part) not in diagnostics:
                faults.append(f'{where}: "{fixed_part(part)}" is not in DIAGNOSTICS in tonewell(8)')

    for fault in faults:
        print(fault)
    print(f'manual: {len(help_options)} options, {checked} diagnostic lines, {len(faults)} missing')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
