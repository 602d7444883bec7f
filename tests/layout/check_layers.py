#!/usr/bin/env python3
"""Fails when a source file includes a file of a layer it may not know.

The layers, from the bottom (README.md, Layout):
  engine     vst/ DSP and src/ engine modules: know nothing of plug-ins
  framework  vst/pluginbase, vst/VSTEVENTS: know platform/vst2 only
  plugin     the rest of src/: knows engine, framework and platform/
  editor     src/CORVANE_EDITOR, osdep, vstgui_*: knows the plug-in and platform/
  platform   platform/vst2 knows itself; platform/gui and platform/format (the format core)
             know vst2; any other platform/<format> knows vst2, gui and format; none knows
             anything outside platform/
  tools      each room knows the rooms below it; only tools/cantorix knows the plug-in
tests/ and bench/ may include anything.

platform/ also names nothing of Cantorix: no file below it (sources, CMake) speaks of "Cantorix",
of the plug-in's sources (CORVANE...) or of a path into src/.

Only quoted includes are followed (angle brackets are the system's). A quoted include resolves
like the compiler does: beside the file, then from the top of the tree, then from src/ (the
plug-in's include folder). One that resolves nowhere in the tree is an error too, so that a
moved header cannot hide from the check.

Usage: check_layers.py ROOT | --self-test
"""
import os
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
# What platform/ may not say (case matters: the build's target names begin with cantorix_).
PLATFORM_NAMES = re.compile(r"Cantorix|CORVANE|\bsrc/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

ENGINE_SRC = ("ALLOWED_NOTES", "PCLOGIC", "PITCHSHIFT", "VOCO")
EDITOR_SRC = ("CORVANE_EDITOR", "osdep", "vstgui_aux", "vstgui_bmp")
FRAMEWORK_VST = ("pluginbase", "VSTEVENTS")

# The one place where the plug-in knows its editor: the editor-enabled class creates it.
EXCEPTIONS = {("src/CORVANE_E.cpp", "src/CORVANE_EDITOR.h")}

# What each tools room may include besides itself and platform/vst2.
TOOLS_ROOMS = {
    "host": set(),
    "media": {"host"},
    "analysis": {"host", "media"},
    "validate": {"host"},
    "soak": {"host", "validate", "cli"},
    "cantorix": {"host", "media", "analysis"},
    "cli": {"host", "media", "analysis", "validate", "cantorix"},
}


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def layer_of(rel):
    """The layer of a file (path from the top, with '/'), or None when the file is unchecked."""
    parts = rel.split("/")
    top = parts[0]
    if top in ("tests", "bench", "build") or len(parts) < 2:
        return None
    if top == "vst":
        return "framework" if stem(rel) in FRAMEWORK_VST else "engine"
    if top == "src":
        if stem(rel) in ENGINE_SRC:
            return "engine"
        if stem(rel) in EDITOR_SRC:
            return "editor"
        return "plugin"
    if top == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    if top == "tools" and len(parts) > 2:
        return "tools/" + parts[1]
    return None


def allowed(src_layer, dst_layer):
    if src_layer == dst_layer:
        return True
    if src_layer == "engine":
        return False
    if src_layer == "framework":
        return dst_layer == "platform/vst2"
    if src_layer == "plugin":
        return dst_layer in ("engine", "framework") or dst_layer.startswith("platform/")
    if src_layer == "editor":
        return dst_layer == "plugin" or dst_layer.startswith("platform/")
    if src_layer == "platform/vst2":
        return False
    if src_layer in ("platform/gui", "platform/format"):
        return dst_layer == "platform/vst2"
    if src_layer.startswith("platform/"):
        return dst_layer in ("platform/vst2", "platform/gui", "platform/format")
    if src_layer.startswith("tools/"):
        room = src_layer[len("tools/"):]
        if dst_layer == "platform/vst2":
            return True
        if room == "cantorix" and dst_layer in ("plugin", "editor", "platform/gui"):
            return True
        if dst_layer.startswith("tools/"):
            return dst_layer[len("tools/"):] in TOOLS_ROOMS.get(room, set())
        return False
    return False


def resolve(root, rel, target):
    here = os.path.dirname(rel)
    for base in (here, "", "src"):
        candidate = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def is_generated(root, target):
    """A header that the build writes from a template in cmake/ (build facts such as the
    version): every layer may know it."""
    return "/" not in target and os.path.isfile(os.path.join(root, "cmake", target + ".in"))


def source_files(root):
    for top in ("src", "vst", "platform", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def platform_names(root):
    problems = []
    for folder, _, files in os.walk(os.path.join(root, "platform")):
        for name in sorted(files):
            if not (name.endswith(SOURCE_ENDINGS) or name.endswith(".cmake") or name == "CMakeLists.txt"):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = PLATFORM_NAMES.search(line)
                    if m:
                        problems.append("%s:%d names %s" % (rel, number, m.group(0)))
    return problems


def check(root):
    problems = platform_names(root)
    for rel in source_files(root):
        src_layer = layer_of(rel)
        if src_layer is None:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            dst = resolve(root, rel, target)
            if dst is None and is_generated(root, target):
                continue
            if dst is None:
                problems.append('%s: "%s" is not a file of the tree' % (rel, target))
                continue
            dst_layer = layer_of(dst)
            if dst_layer is None:
                problems.append('%s (%s) includes %s, which no layer may know' % (rel, src_layer, dst))
            elif not allowed(src_layer, dst_layer) and (rel, dst) not in EXCEPTIONS:
                problems.append("%s (%s) includes %s (%s)" % (rel, src_layer, dst, dst_layer))
    return problems


# (file, its text, whether the check must report it) on a small tree of its own.
SELF_TEST_CASES = [
    ("vst/LPF.h", '#include "vst/pluginbase.h"', True),           # engine -> framework
    ("src/VOCO.cpp", '#include "par_enum.h"', True),               # engine -> plug-in (via src/)
    ("vst/pluginbase.cpp", '#include "platform/gui/view.h"', True),  # framework -> gui
    ("src/CORVANE.cpp", '#include "CORVANE_EDITOR.h"', True),      # plug-in -> editor
    ("platform/gui/view.cpp", '#include "src/par_enum.h"', True),  # platform -> plug-in
    ("platform/vst2/a.cpp", '#include "platform/gui/view.h"', True),
    ("platform/lv2/a.cpp", '#include "tools/host/x.h"', True),
    ("tools/host/x.cpp", '#include "tools/media/y.h"', True),      # a room above
    ("tools/cli/z.cpp", '#include "CORVANE_E.h"', True),           # the generic host -> plug-in
    ("tools/cli/z.cpp", '#include "tests/common/signals.h"', True),
    ("tools/cli/z.cpp", '#include "tools/nowhere.h"', True),       # resolves nowhere
    ("src/CORVANE_E.cpp", '#include "CORVANE_EDITOR.h"', False),   # the named exception
    ("src/par_enum.cpp", '#include "vst/pluginbase.h"', False),
    ("src/osdep.cpp", '#include "CORVANE_E.h"', False),            # editor -> plug-in
    ("platform/lv2/a.cpp", '#include "platform/gui/view.h"', False),
    ("platform/lv2/a.cpp", '#include "platform/format/c.h"', False),  # adaptor -> core
    ("platform/format/c.cpp", '#include "platform/lv2/a.h"', True),   # core -> an adaptor
    ("platform/format/c.cpp", '#include "platform/gui/view.h"', True),
    ("src/lv2_ident.cpp", '#include "platform/lv2/a.h"', False),
    ("tools/cli/z.cpp", '#include "tools/media/y.h"', False),
    ("tools/cantorix/s.cpp", '#include "CORVANE_E.h"', False),
    ("platform/gui/a.cpp", "// loads src/win/bitmap128.bmp", True),
    ("platform/gui/CMakeLists.txt", "set(name CantorixFrame)", True),
    ("platform/gui/CMakeLists.txt", "add_library(cantorix_gui STATIC a.cpp)", False),
    ("src/VOCO.cpp", '#include "version.h"', False),                # generated from cmake/
    ("src/VOCO.cpp", '#include "other.h"', True),                   # not generated, not a file
]


def self_test():
    import tempfile
    headers = ["vst/pluginbase.h", "src/par_enum.h", "src/CORVANE_E.h", "src/CORVANE_EDITOR.h",
               "platform/gui/view.h", "platform/lv2/a.h", "platform/format/c.h", "tools/host/x.h", "tools/media/y.h",
               "tests/common/signals.h", "cmake/version.h.in"]
    failed = 0
    for i, (rel, text, reported) in enumerate(SELF_TEST_CASES):
        with tempfile.TemporaryDirectory() as root:
            for h in headers + [rel]:
                os.makedirs(os.path.dirname(os.path.join(root, h)), exist_ok=True)
                with open(os.path.join(root, h), "w") as f:
                    f.write(text + "\n" if h == rel else "")
            problems = check(root)
            if bool(problems) != reported:
                failed += 1
                print("case %d, %s with %s: %s" % (i, rel, text, problems or "not reported"))
    if failed:
        sys.exit(1)
    print("self-test: %d cases" % len(SELF_TEST_CASES))


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    problems = check(sys.argv[1])
    for p in problems:
        print("layer: " + p)
    if problems:
        sys.exit(1)
    print("layers: every include stays within what its layer may know")


if __name__ == "__main__":
    main()
