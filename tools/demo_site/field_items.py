"""The style and mode list items, read from Marlwick's own header so that the demo site's
options and its tests follow the program's lists without a copy of them."""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      os.pardir, os.pardir, "entry", "FieldItems.h")


def read_items(name, path=HEADER):
    """The literals of `std::array<std::u16string_view, N> name{...}` in the header, as a
    tuple; fails when the array is missing, a literal has an escape, or the count is not N."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    array = re.search(r"std::array<std::u16string_view,\s*(\d+)>\s+%s\s*\{(.*?)\};"
                      % re.escape(name), source, re.S)
    if not array:
        raise ValueError("%s: no list %s" % (path, name))
    body = re.sub(r"//[^\n]*", "", array.group(2))
    items = tuple(re.findall(r'u"([^"\\]*)"\s*,?', body))
    rest = re.sub(r'u"([^"\\]*)"\s*,?', "", body).strip()
    if rest or len(items) != int(array.group(1)):
        raise ValueError("%s: list %s is not %s plain literals" % (path, name, array.group(1)))
    return items


STYLE_ITEMS = read_items("styleItems")
MODE_ITEMS = read_items("modeItems")
