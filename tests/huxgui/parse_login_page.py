#!/usr/bin/env python3
"""Parses a filled login error page as a browser would (html5lib) and prints
what it holds as JSON: the elements a hostile value could have injected, the
texts of the headings and paragraphs, the form's address and hidden field.

    parse_login_page.py <page.html>
"""
import json
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def text(element):
    return "".join(element.itertext())


def main():
    with open(sys.argv[1], "rb") as page:
        document = html5lib.parse(page, namespaceHTMLElements=True)
    form = document.find(".//%sform" % NS)
    hidden = form.find(".//%sinput" % NS) if form is not None else None
    print(json.dumps({
        "elements": sorted({e.tag[len(NS):] for e in document.iter() if isinstance(e.tag, str)}),
        "headings": [text(e) for e in document.iter("%sh1" % NS)],
        "paragraphs": [text(e) for e in document.iter("%sp" % NS)],
        "sectionText": text(document.find(".//%ssection" % NS)),
        "style": text(document.find(".//%sstyle" % NS)),
        "formAction": form.get("action") if form is not None else None,
        "formAttributes": sorted(form.keys()) if form is not None else [],
        "hiddenName": hidden.get("name") if hidden is not None else None,
        "hiddenValue": hidden.get("value") if hidden is not None else None,
        "inputAttributes": sorted(hidden.keys()) if hidden is not None else [],
    }))


if __name__ == "__main__":
    main()
