"""The station's texts, read from its one table (src/shell/text_rows.h), for the end-to-end
tests that find controls by their accessible names in each language.

  texts.py KEY LANGUAGE [ARG...]   prints the text of KEY in LANGUAGE, %1... filled with ARGs

As a module: text(key, language, *args) and pattern(key, language), a regular expression
that matches the text whatever fills its %1, %2, ...
"""
import os
import re
import sys

LANGUAGES = ["English", "日本語", "Tiếng Việt"]
_ROW = re.compile(r'row\("([a-z_0-9]+)",((?:\s*u8"(?:[^"\\]|\\.)*"\s*,?)+)\)', re.S)


def _texts(args):
    """The texts of a row's arguments: pieces u8"..." u8"..." join up to a comma."""
    texts, current, rest = [], "", args
    while True:
        m = re.match(r'\s*u8"((?:[^"\\]|\\.)*)"', rest)
        if not m:
            break
        current += m.group(1).replace('\\"', '"')
        rest = rest[m.end():]
        comma = re.match(r"\s*,", rest)
        if comma:
            texts.append(current)
            current, rest = "", rest[comma.end():]
    if current:
        texts.append(current)
    return texts


def _table():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.environ.get("TOLVAR_SOURCE_DIR", os.path.join(here, "..", "..", ".."))
    with open(os.path.join(source, "src", "shell", "text_rows.h"), encoding="utf-8") as f:
        body = f.read()
    return {key: _texts(args) for key, args in _ROW.findall(body)}


TABLE = _table()


def text(key, language, *args):
    t = TABLE[key][LANGUAGES.index(language)]
    for i, arg in enumerate(args, 1):
        t = t.replace("%%%d" % i, str(arg))
    return t


def pattern(key, language):
    """A regular expression for the text of KEY, any value standing for %1, %2, ..."""
    parts = re.split(r"%\d", TABLE[key][LANGUAGES.index(language)])
    return "^" + ".*".join(re.escape(p) for p in parts) + "$"


if __name__ == "__main__":
    print(text(sys.argv[1], sys.argv[2], *sys.argv[3:]))
