#!/usr/bin/env python3
"""Checks every JSON document of the test images against docs/d88info.schema.json.

Runs d88info --json in several modes on the sample image, the hostile images
that make_sample_image writes and the real images of a folder (when it is
there), and gathers the documents that the JSON tests of d88_tests produce
(they write each one into the folder named by D88_JSON_DOCUMENTS). Every
document must parse and validate; status 77 (a skip for ctest) when the
validator, python3-jsonschema, is not installed.

  validate_json.py --schema FILE --d88info PROGRAM --make-image PROGRAM
                   --tests PROGRAM [--images DIR] WORKDIR
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys

SKIP = 77

# The modes each image is shown in: the whole report, a track in full with
# its data, one sector, a sector the track does not list, and a track that
# is absent on the sample.
TRACK_MODES = [
    ["--track", "0", "--dump"],
    ["--track", "79", "--sector", "3"],
    ["--track", "1", "--sector", "200"],
    ["--track", "163", "--dump"],
]
# --files walks each disk's file system as well.
MODES = [[], ["--files"]] + TRACK_MODES

# make_sample_image's images, with the modes each is shown in. The whole
# report of --chained-headers, megabytes that take the validator seconds,
# is left to the JSON tests, which write it. --spread-chain is left out: it is
# a 4.1 GB file whose tracks list as the shared block's do.
IMAGES = [
    ("sample", [], MODES),
    ("shared-block", ["--shared-block"], MODES),
    ("endless-counts", ["--endless-counts"], MODES),
    ("chained-headers", ["--chained-headers"], TRACK_MODES),
]


def warning(**change):
    w = {"kind": "sector_status", "disk": 0, "track": 1, "sector": 2, "id": "C0 H1 R2 N1",
         "text": "status 0xb0 (data CRC error)"}
    w.update(change)
    return w


def document(top=None, sector=None, warnings=None, drop=None):
    """A small valid document, changed as asked."""
    s = {"c": 0, "h": 1, "r": 2, "n": 1, "count": 1, "density": 0, "deleted": 0, "status": 176,
         "status_text": "data CRC error", "size": 256, "data_offset": 1520,
         "outside_layout": False}
    s.update(sector or {})
    track = {"index": 1, "entry": 1232, "entry_as_read": 1232, "offset": 1232, "state": "listed",
             "same_as": None, "more_sectors": False, "sectors": [s], "requested_sector": None,
             "warnings": warnings if warnings is not None else [warning()]}
    disk = {"index": 0, "offset": 0, "size": 1776, "size_as_read": 1776,
            "media": {"byte": 16, "label": "2DD"}, "protect": 0, "name": "EXAMPLE",
            "name_hex": "4558414d504c45", "tracks_present": 1, "tracks": [track], "layout": None,
            "warnings": []}
    d = {"format_version": 1, "file": {"path": "example.d88", "size": 1776, "disks_indexed": 1},
         "disks": [disk], "warnings": [], "not_d88": None, "sound": False}
    d.update(top or {})
    if drop:
        del d[drop]
    return d


MUTATIONS = [
    ("a member at the top that it does not give", document(top={"extra": 1})),
    ("a sector member that it does not give", document(sector={"crc": 0})),
    ("a kind that it does not list", document(warnings=[warning(kind="no_such_kind")])),
    ("no \"sound\"", document(drop="sound")),
    ("a string for a number", document(sector={"size": "256"})),
    ("data that are not hex", document(sector={"data": "xyz"})),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schema", required=True)
    parser.add_argument("--d88info", required=True)
    parser.add_argument("--make-image", required=True)
    parser.add_argument("--tests", required=True)
    parser.add_argument("--images")
    parser.add_argument("workdir")
    args = parser.parse_args()

    try:
        import jsonschema
    except ImportError:
        print("SKIPPED: python3-jsonschema is not installed, so no document is validated")
        return SKIP

    with open(args.schema, encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.Draft202012Validator
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    if not validator.is_valid(document()):
        print("the schema refuses the small document that it should accept:")
        for error in validator.iter_errors(document()):
            print(error.message)
        return 1

    # The schema must hold something: a member it does not give, a kind it
    # does not list, a missing member and a wrong type all fail it.
    for name, broken in MUTATIONS:
        if validator.is_valid(broken):
            print(f"the schema accepts a document with {name}")
            return 1

    shutil.rmtree(args.workdir, ignore_errors=True)
    documents = os.path.join(args.workdir, "documents")
    os.makedirs(documents)
    failures = []
    checked = 0

    def check(name, text):
        nonlocal checked
        checked += 1
        try:
            document = json.loads(text)
        except ValueError as e:
            failures.append(f"{name}: not JSON: {e}")
            return
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors[:5]:
            where = "/".join(str(p) for p in error.absolute_path) or "(top)"
            failures.append(f"{name}: at {where}: {error.message[:300]}")
        if len(errors) > 5:
            failures.append(f"{name}: and {len(errors) - 5} more errors")

    def report(image, modes):
        for mode in modes:
            command = [args.d88info, "--json"] + mode + [image]
            run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            name = " ".join(["d88info", "--json"] + mode + [os.path.basename(image)])
            # A sector or track that is not there is an error without a
            # document: that is d88info's other tests' business.
            if run.returncode == 1 and not run.stdout:
                continue
            if run.returncode not in (0, 1, 2):
                failures.append(f"{name}: status {run.returncode}: {run.stderr.decode()[:300]}")
                continue
            check(name, run.stdout.decode("utf-8"))

    for name, option, modes in IMAGES:
        image = os.path.join(args.workdir, name + ".d88")
        subprocess.run([args.make_image] + option + [image], check=True)
        report(image, modes)
        os.remove(image)

    real = sorted(p for p in glob.glob(os.path.join(args.images, "*"))
                  if p.lower().endswith((".d88", ".d77"))) if args.images else []
    for image in real:
        report(image, MODES)
    if not real:
        print(f"no real images in {args.images}: only the built ones are checked")

    env = dict(os.environ, D88_JSON_DOCUMENTS=documents)
    run = subprocess.run([args.tests, "--gtest_filter=Json*", "--gtest_brief=1"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode != 0:
        failures.append("the JSON tests of d88_tests failed:\n" + run.stdout.decode()[-2000:])
    written = sorted(glob.glob(os.path.join(documents, "*.json")))
    if not written:
        failures.append(f"the JSON tests wrote no document into {documents}")
    for path in written:
        with open(path, encoding="utf-8") as f:
            check(os.path.basename(path), f.read())

    for failure in failures:
        print(failure)
    print(f"{checked} documents checked against {os.path.basename(args.schema)}: "
          f"{len(real)} real images, {len(written)} from the JSON tests; "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
