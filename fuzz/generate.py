#!/usr/bin/env python3
"""Writes the large hostile inputs of a fuzz target into a folder: too big to keep in the
repository, quick to make. Usage: generate.py TARGET FOLDER"""
import json
import os
import sys

DEEP = 70000  # deeper than any document the game writes, by far


def nest(depth):
    return "[" * depth + "]" * depth


def fresh_save(value_of_gems="0.0", extra_kind=""):
    return ('{"format": 1, "components": {"game_manager": {"current_cash": 10.0, "current_gems": '
            + value_of_gems + '}' + extra_kind + '}}\n')


def inputs(target):
    if target == "save":
        yield "deep-known-field.json", fresh_save(nest(DEEP))
        yield "deep-unknown-kind.json", fresh_save(extra_kind=', "mystery_kind": ' + nest(DEEP))
        keys = ", ".join('"k%d": %d' % (i, i) for i in range(5000))
        yield "many-keys.json", fresh_save(extra_kind=', "mystery_kind": {' + keys + '}')
    elif target == "prefs":
        yield "deep.json", '{"GDPR": 1, "x": ' + nest(DEEP) + '}'
    elif target in ("remote_file", "remote_stored", "remote_http"):
        yield "deep.json", '{"set_cash_mult": ' + nest(DEEP) + '}'
        yield "many-keys.json", json.dumps({"k%d" % i: i for i in range(5000)})
    elif target == "settings":
        yield "deep.json", '{"terms_url": ' + nest(DEEP) + '}'
    elif target == "script":
        yield "deep.jsonl", '{"frame": 0, "action": "tap", "x": ' + nest(DEEP) + '}\n'
        yield "many-lines.jsonl", '{"frame": 1, "action": "tap"}\n' * 20000
    elif target == "sim":
        yield "deep.txt", '--tuning\n@tuning\n--FILE--\n{"l_mult": ' + nest(DEEP) + '}\n'
        yield "long-number.txt", '--tuning\n@tuning\n--FILE--\n{"l_mult": 1' + "0" * 100000 + '}\n'
        yield "long-key.txt", '--sweep\n' + "k" * 100000 + '=1\n'
    elif target == "import_code":
        # As deep as a document can be and still fit, as a code, under the size cap.
        yield "deep.json", fresh_save(nest(20000))


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for name, text in inputs(target):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
