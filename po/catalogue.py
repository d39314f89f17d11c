#!/usr/bin/env python3
"""The message catalogue: the template, the Japanese catalogue and the table
that the build puts into the programs.

  catalogue.py generate PO OUTPUT.cc   the C++ table of PO's translations
  catalogue.py update SOURCE_ROOT      po/d88cut.pot from the sources, and
                                       po/ja.po merged with it (msgmerge)
  catalogue.py check SOURCE_ROOT       the template holds every marked
                                       message of the sources and no other,
                                       ja.po translates each of them, no
                                       entry untranslated or fuzzy
                                       (msgfmt --check --statistics), and
                                       every translation keeps the
                                       placeholders of its message

Messages are marked in the sources as Tr("...") and TrNoop("..."); their
placeholders are {1} to {9}. The tool needs python3; update and check need
xgettext, msgmerge and msgfmt (Debian package gettext).
"""

import os
import re
import subprocess
import sys
import tempfile

# Folders of the sources that hold no program message of their own.
SKIPPED = {"tests", "fuzz", "bench", "web", "po", "docs", "cmake", "man", "completions",
           "node_modules"}
XGETTEXT_OPTIONS = ["--language=C++", "--from-code=UTF-8", "--keyword=", "--keyword=Tr",
                    "--keyword=TrNoop", "--add-comments=Translators:", "--add-location=file",
                    "--sort-output", "--package-name=d88cut",
                    "--copyright-holder=the d88cut authors",
                    "--msgid-bugs-address=d88cut@example.org"]
PLACEHOLDER = re.compile(r"\{[1-9]\}")


def unquote(text):
    """The bytes of one quoted PO string, escapes undone."""
    body = text.strip()
    if len(body) < 2 or body[0] != '"' or body[-1] != '"':
        raise ValueError("not a quoted string: " + text)
    out = []
    chars = iter(body[1:-1])
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a",
               "b": "\b", "f": "\f", "v": "\v"}
    for c in chars:
        if c != "\\":
            out.append(c)
            continue
        e = next(chars)
        if e not in escapes:
            raise ValueError("unknown escape \\" + e + " in " + text)
        out.append(escapes[e])
    return "".join(out)


def read_po(path):
    """The entries of the PO or POT file |path| as dicts with msgid, msgstr
    and flags, the header (msgid "") and obsolete entries left out."""
    entries = []
    entry = None
    field = None

    def finish():
        if entry is not None and "msgid" in entry and entry["msgid"] != "":
            entries.append(entry)

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#~"):
                continue
            if line.startswith("#,"):
                if entry is None or "msgid" in entry:
                    finish()
                    entry = {"flags": set()}
                entry["flags"].update(flag.strip() for flag in line[2:].split(","))
                continue
            if line.startswith("#") or line.strip() == "":
                if line.strip() == "" and entry is not None and "msgid" in entry:
                    finish()
                    entry = None
                continue
            match = re.match(r"(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+(.*)$", line)
            if match:
                keyword, rest = match.groups()
                if keyword == "msgid" and (entry is None or "msgid" in entry):
                    finish()
                    entry = {"flags": set()}
                if entry is None:
                    raise ValueError(f"{path}:{number}: {keyword} without msgid")
                if keyword in ("msgctxt", "msgid_plural") or keyword.startswith("msgstr["):
                    raise ValueError(f"{path}:{number}: {keyword} is not used by this project")
                field = keyword
                entry[field] = unquote(rest)
            elif line.startswith('"') and entry is not None and field is not None:
                entry[field] += unquote(line)
            else:
                raise ValueError(f"{path}:{number}: cannot read: {line}")
    finish()
    return entries


def c_string(text):
    """|text| as a C++ string literal of its UTF-8 bytes: printable ASCII as
    it is, every other byte as an octal escape."""
    out = ['"']
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= byte < 0x7F and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def generate(po, output):
    entries = [e for e in read_po(po) if e.get("msgstr") and "fuzzy" not in e["flags"]]
    entries.sort(key=lambda e: e["msgid"].encode("utf-8"))
    lines = [
        "// Made by po/catalogue.py from " + os.path.basename(po) + ": not to be edited.",
        '#include "i18n/i18n.h"',
        "",
        "namespace i18n {",
        "",
        "const CatalogueEntry kJapaneseCatalogue[] = {",
    ]
    for e in entries:
        lines.append("    {" + c_string(e["msgid"]) + ",")
        lines.append("     " + c_string(e["msgstr"]) + "},")
    if not entries:
        lines.append('    {"", ""},')
    lines += [
        "};",
        "const size_t kJapaneseCatalogueSize = %d;" % len(entries),
        "",
        "}  // namespace i18n",
        "",
    ]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return 0


def sources(root):
    """The C++ sources under |root| that may hold program messages, sorted."""
    found = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not (
            d.startswith(".") or d.startswith("build") or (rel == "." and d in SKIPPED)
            or d == "node_modules"))
        for name in sorted(files):
            if name.endswith((".cc", ".h")):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def extract(root, output):
    subprocess.run(["xgettext", *XGETTEXT_OPTIONS, "--output=" + output, *sources(root)],
                   cwd=root, check=True)
    # xgettext writes no file when it finds no message.
    if not os.path.exists(output):
        with open(output, "w", encoding="utf-8") as f:
            f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')


def update(root):
    pot = os.path.join(root, "po", "d88cut.pot")
    extract(root, pot)
    subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-wrap",
                    "--add-location=file", "--sort-output",
                    os.path.join(root, "po", "ja.po"), pot], check=True)
    return 0


def check(root):
    faults = []
    pot = os.path.join(root, "po", "d88cut.pot")
    po = os.path.join(root, "po", "ja.po")
    with tempfile.TemporaryDirectory() as scratch:
        fresh = os.path.join(scratch, "fresh.pot")
        extract(root, fresh)
        in_sources = {e["msgid"] for e in read_po(fresh)}
    in_template = {e["msgid"] for e in read_po(pot)}
    for msgid in sorted(in_sources - in_template):
        faults.append("marked in the sources but missing from po/d88cut.pot: " + repr(msgid))
    for msgid in sorted(in_template - in_sources):
        faults.append("in po/d88cut.pot but no longer in the sources: " + repr(msgid))
    translations = read_po(po)
    in_catalogue = {e["msgid"] for e in translations}
    for msgid in sorted(in_sources - in_catalogue):
        faults.append("missing from po/ja.po: " + repr(msgid))
    for msgid in sorted(in_catalogue - in_sources):
        faults.append("in po/ja.po but no longer in the sources: " + repr(msgid))
    for e in translations:
        wanted = sorted(PLACEHOLDER.findall(e["msgid"]))
        if e.get("msgstr") and sorted(PLACEHOLDER.findall(e["msgstr"])) != wanted:
            faults.append("po/ja.po: the translation of %r does not keep its placeholders %s"
                          % (e["msgid"], " ".join(wanted)))
    result = subprocess.run(["msgfmt", "--check", "--statistics", "--output-file=/dev/null", po],
                            capture_output=True, text=True)
    statistics = (result.stdout + result.stderr).strip()
    print("msgfmt --check --statistics po/ja.po: " + statistics)
    if result.returncode != 0:
        faults.append("msgfmt --check failed")
    if "untranslated" in statistics or "fuzzy" in statistics:
        faults.append("po/ja.po has untranslated or fuzzy entries")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("after changing a message: python3 po/catalogue.py update . and translate",
              file=sys.stderr)
    return 1 if faults else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "generate":
        return generate(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "update":
        return update(argv[2])
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
