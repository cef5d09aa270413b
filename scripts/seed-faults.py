#!/usr/bin/env python3
"""Seeds one-line faults into the Qt-free code, one at a time, and reports which ones the tests miss.

    scripts/seed-faults.py [--faults FILE] [--tests-from REV] [--only WORD] [--keep] [--work DIR]

Each fault of the list (default scripts/faults.txt) is applied to a copy of this tree in
build-faults/ (or --work; the working tree itself is never touched), the Qt-free build there is brought up to
date and its tests run; a fault that leaves every test passing "survives". With --tests-from the
copy takes its tests/ from that git revision, so the same faults can be run against an older suite
to compare. --only keeps the faults whose file or description contains WORD.

The list holds blocks of three lines, separated by blank lines; '#' starts a comment line:

    @ src/engine/channel.cpp  the next failure is drawn from the repair law
    - switchTime = float(double(now) + Duration(workLaw));
    + switchTime = float(double(now) + Duration(repairLaw));

The '-' lines (one or more; blanks around and between them do not matter) must occur exactly
once in the file; they are replaced by the '+' lines (none deletes them). The whole list is checked
so before anything is built, and every entry that does not match is named. A fault that does not
build counts as caught by the compiler and is reported apart.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import io
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_faults(path):
    faults = []
    block = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines + [""], 1):
        if line.startswith("#"):
            continue
        if line.strip() != "":
            block.append((number, line))
            continue
        if not block:
            continue
        olds = [text[1:].strip() for _, text in block[1:] if text.startswith("-")]
        news = [text[1:].strip() for _, text in block[1:] if text.startswith("+")]
        if (not block[0][1].startswith("@") or not olds or
                len(olds) + len(news) != len(block) - 1):
            sys.exit(f"{path}:{block[0][0]}: a fault is '@ file what', '- old'..., '+ new'...")
        head = block[0][1][1:].strip().split(None, 1)
        faults.append({
            "line": block[0][0],
            "file": head[0],
            "what": head[1] if len(head) > 1 else "",
            # The lines of the old text match with any blanks between them.
            "pattern": re.compile(r"\s*".join(re.escape(old) for old in olds)),
            "new": "\n".join(news),
        })
        block = []
    return faults


def run(cmd, cwd, log):
    with open(log, "a", encoding="utf-8") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def copy_tree(work, tests_from):
    tree = os.path.join(work, "tree")
    ignore = shutil.ignore_patterns(".git", "build", "build-*", ".cache")
    if os.path.isdir(tree):
        for name in os.listdir(tree):
            if name != "build":
                path = os.path.join(tree, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    os.makedirs(tree, exist_ok=True)
    for name in os.listdir(ROOT):
        if name in (".git", ".cache") or name == "build" or name.startswith("build-"):
            continue
        source = os.path.join(ROOT, name)
        target = os.path.join(tree, name)
        if os.path.isdir(source):
            shutil.copytree(source, target, ignore=ignore)
        else:
            shutil.copy2(source, target)
    if tests_from:
        shutil.rmtree(os.path.join(tree, "tests"))
        archive = subprocess.run(["git", "-C", ROOT, "archive", tests_from, "tests"],
                                 check=True, stdout=subprocess.PIPE).stdout
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            tar.extractall(tree)
    return tree


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--faults", default=os.path.join(ROOT, "scripts", "faults.txt"))
    parser.add_argument("--tests-from", default="")
    parser.add_argument("--only", default="")
    parser.add_argument("--keep", action="store_true", help="keep the log of every fault")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-faults"),
                        help="folder of the copy, its build and the logs")
    parser.add_argument("--jobs", default=os.environ.get("JOBS", "6"))
    args = parser.parse_args()

    faults = [f for f in parse_faults(args.faults)
              if args.only in f["file"] or args.only in f["what"]]
    # Every entry is checked against the tree before the long build, and all that no longer match
    # exactly once are named together.
    stale = []
    for fault in faults:
        path = os.path.join(ROOT, fault["file"])
        if not os.path.isfile(path):
            stale.append(f"{args.faults}:{fault['line']}: there is no file {fault['file']}")
            continue
        with open(path, encoding="utf-8") as f:
            count = len(fault["pattern"].findall(f.read()))
        if count != 1:
            stale.append(f"{args.faults}:{fault['line']}: the text occurs {count} times in "
                         f"{fault['file']}")
    if stale:
        sys.exit("\n".join(stale))
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    tree = copy_tree(work, args.tests_from)
    build = os.path.join(tree, "build")
    log = os.path.join(work, "log.txt")
    open(log, "w").close()

    # The programs' optimising link changes no result (the sanitizer build runs the same tests
    # without it) and takes most of the time of each fault's build.
    configure = ["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DSMO_GUI=OFF", "-DSMO_WERROR=OFF", "-DSMO_LTO=OFF"]
    compile_ = ["cmake", "--build", build, "-j", args.jobs]
    test = ["ctest", "--test-dir", build, "-j", args.jobs, "--timeout", "120", "--stop-on-failure",
            "-E", "sources_are_formatted"]
    if run(configure, tree, log) or run(compile_, tree, log) or run(test, tree, log):
        sys.exit(f"the unchanged tree does not build or pass its tests; see {log}")

    caught, survived, unbuilt = [], [], []
    for fault in faults:
        path = os.path.join(tree, fault["file"])
        with open(path, encoding="utf-8") as f:
            text = f.read()
        matches = list(fault["pattern"].finditer(text))
        if len(matches) != 1:
            sys.exit(f"{args.faults}:{fault['line']}: the text occurs {len(matches)} times in "
                     f"{fault['file']}")
        start, end = matches[0].span()
        fault_log = os.path.join(work, f"fault-{fault['line']}.txt")
        open(fault_log, "w").close()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text[:start] + fault["new"] + text[end:])
            if run(compile_, tree, fault_log):
                result = unbuilt
            elif run(test, tree, fault_log):
                result = caught
            else:
                result = survived
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        result.append(fault)
        mark = {id(caught): "caught  ", id(survived): "SURVIVES", id(unbuilt): "no build"}[id(result)]
        print(f"{mark} {fault['file']}:{fault['line']} {fault['what']}", flush=True)
        if not args.keep and result is not survived:
            os.remove(fault_log)
    # Leave the copy built as it is, so the next run starts from an up-to-date build.
    run(compile_, tree, log)

    tested = len(caught) + len(survived)
    share = f"{100.0 * len(caught) / tested:.0f}%" if tested else "-"
    print(f"\n{len(caught)} of {tested} faults caught ({share}); {len(unbuilt)} did not build")
    for fault in survived:
        print(f"  survives: {fault['file']} ({args.faults}:{fault['line']}) {fault['what']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
