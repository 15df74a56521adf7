# SPDX-License-Identifier: GPL-3.0-or-later
"""The texts a desktop shows of Koravel before it starts, in both languages.

The menu entry and the AppStream data are English where no translation
applies and carry the Chinese texts for zh_CN; a desktop's own lookup of the
menu entry gives each locale its texts, and the AppStream data, the manual
pages and the package say the same summary as the menu entry.

    desktop_texts_test.py DIST_DIR PACKAGING_CMAKE
"""

import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

APP_ID = "io.github.koravel.Koravel"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

# What a person sees in the menu, by the locale the desktop runs in.
ENGLISH = {
    "Name": "Koravel",
    "GenericName": "Reminder",
    "Comment": "Reminders and alarms that ring at the time you set",
    "Keywords": "reminder;alarm;clock;",
}
CHINESE = {
    "Name": "Koravel",
    "GenericName": "提醒闹钟",
    "Comment": "按您设定的时间响铃的提醒与闹钟",
    "Keywords": "提醒;闹钟;记事;",
}
EXPECTED = [
    ("C", ENGLISH),
    ("en_US.UTF-8", ENGLISH),
    ("de_DE.UTF-8@euro", ENGLISH),
    ("zh_CN", CHINESE),
    ("zh_CN.UTF-8", CHINESE),
]

CJK = re.compile(r"[\u3000-\u9fff\uff00-\uffef]")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_entry(path):
    """The [Desktop Entry] group: key -> value, a translated key as "Key[locale]"."""
    entry, group = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            group = line
            continue
        if group == "[Desktop Entry]":
            key, _, value = line.partition("=")
            check(key.strip() not in entry, f"{key.strip()} is given twice")
            entry[key.strip()] = value.strip()
    return entry


def lookup(entry, key, locale):
    """A localised key as a desktop looks it up: lang_COUNTRY@MODIFIER,
    lang_COUNTRY, lang@MODIFIER, lang, then the untranslated value."""
    name = locale.split(".")[0]
    modifier = locale.partition("@")[2]
    lang, _, country = name.partition("_")
    country = country.split("@")[0]
    candidates = []
    if country and modifier:
        candidates.append(f"{lang}_{country}@{modifier}")
    if country:
        candidates.append(f"{lang}_{country}")
    if modifier:
        candidates.append(f"{lang}@{modifier}")
    candidates.append(lang)
    for candidate in candidates:
        if f"{key}[{candidate}]" in entry:
            return entry[f"{key}[{candidate}]"]
    return entry.get(key)


def texts(parent, tag, lang):
    found = []
    for element in parent.iter(tag):
        if element.get(XML_LANG) == lang:
            found.append(" ".join("".join(element.itertext()).split()))
    return found


def man_name_line(page, heading):
    lines = page.read_text(encoding="utf-8").splitlines()
    at = lines.index(f".SH {heading}")
    return lines[at + 1].split(" \\- ", 1)[1]


def main():
    dist = Path(sys.argv[1])
    packaging = Path(sys.argv[2]).read_text(encoding="utf-8")
    entry = read_entry(dist / f"{APP_ID}.desktop")

    # The untranslated entries are English: a desktop in any language but
    # Chinese shows them.
    for key in ENGLISH:
        check(key in entry, f"no untranslated {key}")
        check(not CJK.search(entry.get(key, "")), f"{key}={entry.get(key)} is not English")
    for key, value in entry.items():
        if key.endswith("[zh_CN]"):
            check(CJK.search(value) or key == "Name[zh_CN]", f"{key}={value} is not Chinese")
    for locale, expected in EXPECTED:
        for key, value in expected.items():
            got = lookup(entry, key, locale)
            check(got == value, f"under {locale} the menu shows {key} '{got}', not '{value}'")

    # The AppStream data: the same summary and keywords as the menu entry,
    # every English paragraph and item with its Chinese one.
    component = ET.parse(dist / f"{APP_ID}.metainfo.xml").getroot()
    check(texts(component, "name", None) == [ENGLISH["Name"]], "the AppStream name is not the menu entry's")
    for lang, expected in ((None, ENGLISH), ("zh_CN", CHINESE)):
        summary = texts(component, "summary", lang)
        check(summary == [expected["Comment"]], f"the AppStream summary ({lang}) {summary} is not the menu entry's")
        keywords = texts(component, "keyword", lang)
        wanted = expected["Keywords"].rstrip(";").split(";")
        check(keywords == wanted, f"the AppStream keywords ({lang}) {keywords} are not the menu entry's {wanted}")
    description = component.find("description")
    check(description is not None, "no AppStream description")
    if description is not None:
        for tag in ("p", "li"):
            english, chinese = texts(description, tag, None), texts(description, tag, "zh_CN")
            check(english and len(english) == len(chinese),
                  f"{len(english)} English <{tag}> but {len(chinese)} Chinese ones")
            check(not any(CJK.search(t) for t in english), f"an untranslated <{tag}> is not English")
            check(all(CJK.search(t) for t in chinese), f"a zh_CN <{tag}> is not Chinese")
        # Each translation follows the text it translates.
        langs = [child.get(XML_LANG) for child in description.iter() if child.tag in ("p", "li")]
        check(all(langs[i] is None and langs[i + 1] == "zh_CN" for i in range(0, len(langs) - 1, 2)),
              f"the description's texts do not alternate English, Chinese: {langs}")
    languages = sorted(lang.text for lang in component.iter("lang"))
    check(languages == ["en", "zh_CN"], f"the AppStream data lists the languages {languages}")

    # The manual pages and the package say what the menu entry says.
    summary = ENGLISH["Comment"][0].lower() + ENGLISH["Comment"][1:]
    check(man_name_line(dist / "koravel.1", "NAME") == summary, "the English manual page's NAME is another summary")
    check(man_name_line(dist / "koravel.zh_CN.1", "名称") == CHINESE["Comment"],
          "the Chinese manual page's 名称 is another summary")
    check(f'CPACK_PACKAGE_DESCRIPTION_SUMMARY "{summary}"' in packaging, "the package's summary is another")

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("menu entry, AppStream data and manual pages agree in English and Chinese")
    return 0


if __name__ == "__main__":
    sys.exit(main())
