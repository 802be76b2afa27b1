#!/usr/bin/env python3
"""The layer check of the source tree.

Every quoted include of every source under the checked folders is resolved to a file of the tree
and refused, with file and line, when it points up the stack:
  - a folder includes only itself and the folders it needs (NEEDS, taken transitively);
  - a rules unit (anything outside forms/ and tests/) never includes a header under forms/; the
    folder's registration unit forms/<Sub>Module.cpp is a window unit;
  - platform never includes core (nor anything above it).

  check_layers.py [ROOT]     checks the tree (default: the folder above this script)
  check_layers.py --self-test checks the check itself
"""
import os
import re
import sys

# What each top-level folder may include besides itself. Only the direct needs are listed; what a
# need needs is allowed too. The document subsystems follow their order of building.
NEEDS = {
    "platform": [],
    "core": ["platform"],
    "masterdata": ["core"],
    "members": ["masterdata"],
    "sales": ["members"],
    "checkout": ["sales"],
    "posapp": ["checkout"],
    "purchasing": ["sales"],
    "inventory": ["purchasing"],
    "settlement": ["purchasing"],
    "queries": ["checkout", "inventory", "settlement"],
    "accounting": ["inventory", "settlement"],
    "assets_hr": ["accounting"],
    "accountsets": ["posapp", "inventory", "settlement", "accounting"],
    "testing": ["accountsets", "assets_hr", "queries", "posapp"],
    "programs": ["testing"],
}
# Folders only tests and programs reach (fixtures of the test suite).
TEST_ONLY = {"testing"}
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed_folders():
    closure = {}

    def reach(folder):
        if folder not in closure:
            closure[folder] = {folder}
            for need in NEEDS[folder]:
                closure[folder] |= reach(need)
        return closure[folder]

    for folder in NEEDS:
        reach(folder)
    return closure


ALLOWED = allowed_folders()


def parts_of(path):
    return path.replace(os.sep, "/").split("/")


def is_tests(path):
    return "tests" in parts_of(path)[1:-1]


def is_forms(path):
    return "forms" in parts_of(path)[1:-1]


def refusal(source, target):
    """Why `source` may not include `target` (paths relative to the root), or None."""
    src_folder, dst_folder = parts_of(source)[0], parts_of(target)[0]
    if src_folder not in NEEDS or dst_folder not in NEEDS:
        return None
    tests_side = is_tests(source) or src_folder in TEST_ONLY or src_folder == "programs"
    if dst_folder in TEST_ONLY:
        return None if tests_side else "only tests include the test fixtures"
    if src_folder == "platform" and dst_folder != "platform":
        return "platform includes %s/" % dst_folder
    if dst_folder not in ALLOWED[src_folder]:
        return "%s/ includes %s/, which is above it" % (src_folder, dst_folder)
    rules = not (is_forms(source) or tests_side)
    if rules and is_forms(target):
        return "a rules unit includes a window header"
    return None


def resolve(root, source, name):
    """The included file relative to the root, or None for one outside the tree (generated)."""
    for base in (os.path.dirname(source), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def check_file(root, source, lines):
    faults = []
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = resolve(root, source, match.group(1))
        reason = target and refusal(source, target)
        if reason:
            faults.append("%s:%d: includes \"%s\": %s" % (source, number, match.group(1), reason))
    return faults


def sources(root):
    for folder in sorted(NEEDS):
        top = os.path.join(root, folder)
        for directory, subdirs, files in os.walk(top):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check_tree(root):
    faults = []
    count = 0
    for source in sources(root):
        count += 1
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            faults += check_file(root, source, f.read().splitlines())
    return count, faults


# (source, included file, refused?) for the self-test.
SELF_TEST_CASES = [
    ("core/Settings.cpp", "masterdata/Goods.h", True),          # up the stack
    ("masterdata/Goods.cpp", "sales/Pricing.h", True),           # up the stack
    ("purchasing/Orders.cpp", "checkout/Counter.h", True),       # a sibling it does not need
    ("core/PrintFormats.cpp", "core/forms/FormPrintFormat_ALL.h", True),  # rules -> forms
    ("sales/Delivery.cpp", "masterdata/forms/FormPickGoods.h", True),     # rules -> lower forms
    ("platform/db/Dataset.cpp", "core/DataModule.h", True),      # platform -> core
    ("core/Rounding.cpp", "testing/TestDb.h", True),             # rules -> test fixtures
    ("platform/db/tests/tst_dataset.cpp", "core/Settings.h", True),  # platform tests stay in platform
    ("core/Settings.cpp", "core/DataModule.h", False),
    ("core/Settings.cpp", "platform/db/Dataset.h", False),
    ("core/forms/FormMain.cpp", "core/forms/FormLogin.h", False),
    ("core/forms/CoreModule.cpp", "core/forms/FormSystemLog.h", False),  # the registration unit
    ("core/CoreModule.cpp", "core/forms/FormSystemLog.h", True),   # one outside forms/ is a rules unit
    ("core/tests/tst_formmain.cpp", "core/forms/FormMain.h", False),
    ("core/tests/tst_formmain.cpp", "testing/AccountSet.h", False),
    ("platform/db/tests/tst_dataset.cpp", "testing/TestDb.h", False),
    ("inventory/Moves.cpp", "sales/Pricing.h", False),           # a need of a need
    ("posapp/forms/FormFront.cpp", "checkout/forms/FormCounter.h", False),
    ("programs/backoffice/main.cpp", "accounting/forms/FormVoucher.h", False),
]


def self_test():
    failures = []
    for source, target, refused in SELF_TEST_CASES:
        if (refusal(source, target) is not None) != refused:
            failures.append("%s -> %s: expected %s" % (source, target, "refused" if refused else "allowed"))
    # The whole path: a file with a wrong include is named with its line.
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        for path in ("core/forms/FormMain.h", "core/Rules.cpp", "platform/db/Db.cpp", "core/DataModule.h"):
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            open(os.path.join(root, path), "w").close()
        with open(os.path.join(root, "core/Rules.cpp"), "w") as f:
            f.write('#include "core/DataModule.h"\n#include <QString>\n#include "core/forms/FormMain.h"\n')
        with open(os.path.join(root, "platform/db/Db.cpp"), "w") as f:
            f.write('#include "core/DataModule.h"\n')
        _, faults = check_tree(root)
        expected = ['core/Rules.cpp:3: includes "core/forms/FormMain.h": a rules unit includes a window header',
                    'platform/db/Db.cpp:1: includes "core/DataModule.h": platform includes core/']
        if faults != expected:
            failures.append("tree check gave %r, expected %r" % (faults, expected))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d cases, %d failed" % (len(SELF_TEST_CASES) + 1, len(failures)))
    return 1 if failures else 0


def main(argv):
    if argv[1:2] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    count, faults = check_tree(root)
    for fault in faults:
        print(fault)
    print("%d sources checked, %d includes refused" % (count, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
