"""Lists the table texts that a translation catalogue (.ts) lacks.

usage: catalogueentries.py CATALOGUE.ts PAIRS.txt SOURCE_DIR...

The texts to look for are the (context, source text) pairs of PAIRS.txt, one per line as
context, a tab and the source text, and every QT_TRANSLATE_NOOP marker in the C++ files
below the source folders whose context is one of the contexts of PAIRS.txt. A text counts
as present when the catalogue holds one message for it in its context with a finished,
non-empty translation. Each fault is printed on a line of its own; nothing is printed when
the catalogue is complete.
"""

import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

MARKER = re.compile(r'QT_TRANSLATE_NOOP\(\s*"([^"]+)"\s*,\s*"([^"]*)"\s*\)')


def catalogue_messages(path):
    messages = {}
    for context in ElementTree.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            key = (name, message.findtext('source'))
            translation = message.find('translation')
            messages.setdefault(key, []).append(translation)
    return messages


def finished(translation):
    if translation is None or not (translation.text or '').strip():
        return False
    return translation.get('type') not in ('unfinished', 'obsolete', 'vanished')


def wanted_texts(pairs_path, source_dirs):
    wanted = set()
    for line in pathlib.Path(pairs_path).read_text(encoding='utf-8').splitlines():
        if line:
            context, source = line.split('\t', 1)
            wanted.add((context, source))
    contexts = {context for context, _ in wanted}
    for folder in source_dirs:
        for path in sorted(pathlib.Path(folder).rglob('*.[ch]pp')):
            for context, source in MARKER.findall(path.read_text(encoding='utf-8')):
                if context in contexts and source:
                    wanted.add((context, source))
    return wanted


def main():
    catalogue, pairs, *source_dirs = sys.argv[1:]
    messages = catalogue_messages(catalogue)
    for context, source in sorted(wanted_texts(pairs, source_dirs)):
        found = messages.get((context, source), [])
        if not found:
            print(f'missing: {context} / {source}')
        elif len(found) > 1:
            print(f'repeated: {context} / {source}')
        elif not finished(found[0]):
            print(f'untranslated: {context} / {source}')


if __name__ == '__main__':
    main()
