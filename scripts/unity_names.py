#!/usr/bin/env python3
"""The test programs compile their sources a few at a time as one unit (a unity build).
Two files of one program that both define a function, type, variable or macro of the same
name at namespace scope would then either fail to compile or, worse, the later file's call
could pick the earlier file's overload. This check lists every such name; it prints nothing
and exits 0 when each name lives in one file of its program.

usage: unity_names.py DIR [DIR ...]   (each DIR holds one test program's sources)
"""
import os
import re
import sys

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "catch",
    "static_assert", "operator", "template", "typename", "new", "delete", "noexcept",
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_SUITE", "TYPED_TEST_P",
    "INSTANTIATE_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P",
    "GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST", "MATCHER", "MATCHER_P", "MATCHER_P2",
    "ACTION", "ACTION_P", "main", "defined", "alignas", "__attribute__", "extern",
}


def strip(text):
    """Comments, string and character literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_]\w*|::|\S")


def names(path):
    """Names a file defines at namespace scope: functions, types, variables, macros."""
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    found = set()
    body = []
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*define\s+(\w+)", line)
        if m:
            found.add(("macro", m.group(1)))
        if re.match(r"\s*#", line):
            body.append("")
        else:
            body.append(line)
    toks = TOKEN.findall("\n".join(body))
    stack = []          # a namespace's name ("" for an unnamed one), None for any other brace
    stmt = []           # tokens of the declaration in progress at namespace scope
    paren = 0
    for t in toks:
        at_ns = all(x is not None for x in stack)
        if t == "{":
            ns = None
            if at_ns and paren == 0:
                if stmt and stmt[-1] == "namespace":
                    ns = ""
                elif len(stmt) >= 2 and stmt[-2] == "namespace":
                    ns = stmt[-1]
                elif stmt and stmt[0] == "extern":
                    ns = ""
                else:
                    record(stmt, found, True, "::".join(x for x in stack if x))
            stack.append(ns)
            if ns is not None:
                stmt = []
        elif t == "}":
            if stack:
                was = stack.pop()
                if all(x is not None for x in stack) and was is None and paren == 0:
                    stmt = []
        elif at_ns:
            if t == "(":
                paren += 1
            elif t == ")":
                paren -= 1
            if t == ";" and paren == 0:
                record(stmt, found, False, "::".join(x for x in stack if x))
                stmt = []
            else:
                stmt.append(t)
    return found


def record(stmt, found, has_body, scope):
    if not stmt:
        return
    s = list(stmt)
    if s[0] == "friend":
        return
    if s[0] == "using":
        if len(s) >= 3 and s[1] == "namespace":
            found.add(("opens", "".join(s[2:])))
        elif "=" in s:
            # an alias: two of one name for one type are one
            found.add(("name", scope + "::" * bool(scope) + s[1], "= " + " ".join(s[s.index("=") + 1:])))
        else:
            # a using-declaration names an entity of elsewhere: the same one in two files is one
            found.add(("name", scope + "::" * bool(scope) + s[-1], "".join(s[1:])))
        return
    # template heads are skipped: "template < ... >"
    while s and s[0] == "template":
        depth, j = 0, 1
        while j < len(s):
            if s[j] == "<":
                depth += 1
            elif s[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        s = s[j + 1:]
    if not s:
        return
    for kw in ("struct", "class", "union", "enum"):
        if kw in s[:3]:
            k = s.index(kw)
            rest = [x for x in s[k + 1:] if x not in ("class", "struct")]
            if rest and re.match(r"[A-Za-z_]", rest[0]) and rest[0] not in KEYWORDS:
                if has_body or len(rest) > 1 and rest[1] in (":",):
                    found.add(("name", scope + "::" * bool(scope) + rest[0]))
                elif not has_body and len(rest) >= 2 and re.match(r"[A-Za-z_]", rest[1]):
                    found.add(("name", scope + "::" * bool(scope) + rest[1]))  # "struct X y;" declares y
            if has_body:
                return
    if s[0] in ("TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"):
        return
    # the declarator's name: the identifier before the first "(" (a function) or before
    # "=", "{", "[" or the end (a variable)
    depth = 0
    for j, x in enumerate(s):
        if x == "<":
            depth += 1
        elif x == ">":
            depth = max(0, depth - 1)
        if depth:
            continue
        if x in ("(", "=", "[", "{") or j == len(s) - 1:
            k = j - 1 if x in ("(", "=", "[", "{") else j
            if k >= 0 and re.match(r"[A-Za-z_]\w*$", s[k]) and s[k] not in KEYWORDS:
                if k >= 1 and s[k - 1] == "::":
                    return  # a member defined out of its class
                if x == "(" and k >= 1 and s[k - 1] == "operator":
                    return
                found.add(("name", scope + "::" * bool(scope) + s[k]))
            return


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def test_headers(path, root, seen):
    """The test folder's own headers a file includes, directly or through another."""
    for inc in INCLUDE.findall(open(path, encoding="utf-8", errors="replace").read()):
        for cand in (os.path.join(os.path.dirname(path), inc), os.path.join(root, inc)):
            cand = os.path.normpath(cand)
            if cand.startswith(os.path.join(root, "tests") + os.sep) and os.path.isfile(cand):
                if cand not in seen:
                    seen.add(cand)
                    test_headers(cand, root, seen)
                break
    return seen


def main(dirs):
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    cache = {}
    bad = 0
    for d in dirs:
        d = os.path.normpath(os.path.abspath(d))
        files = sorted(f for f in os.listdir(d) if f.endswith(".cpp"))
        # name -> {defining file: [sources of the program that see it]}
        owners = {}
        for f in files:
            path = os.path.join(d, f)
            for definer in [path] + sorted(test_headers(path, root, set())):
                if definer not in cache:
                    cache[definer] = names(definer)
                for key in cache[definer]:
                    # one entity seen twice is no clash: a using-declaration names its
                    # entity, a definition in a named namespace is that namespace's own
                    if len(key) > 2:
                        who = key[2].lstrip(":")
                    elif "::" in key[1]:
                        who = key[1]
                    else:
                        who = definer
                    owners.setdefault(key[:2], {}).setdefault(who, []).append(f)
        # a file-scope "using namespace X" of one source opens X to the sources after it
        opened = {name for kind, name in owners if kind == "opens"}
        opened |= {k[2:] if k.startswith("::") else k for k in opened}
        merged = {}
        for (kind, name), by in owners.items():
            if kind == "opens":
                continue
            for ns in opened:
                if name.startswith(ns + "::"):
                    name = name[len(ns) + 2:]
            for k, v in by.items():
                merged.setdefault((kind, name), {}).setdefault(k, []).extend(v)
        for (kind, name), by in sorted(merged.items()):
            if len(by) > 1:
                bad += 1
                where = "; ".join(f"{os.path.relpath(k, root)} (seen by {', '.join(v)})" if k.endswith(".h")
                                  else os.path.relpath(k, root) if k.endswith(".cpp")
                                  else f"alias of {k[2:]} (in {', '.join(v)})" if k.startswith("= ")
                                  else f"using {k} (in {', '.join(v)})" for k, v in sorted(by.items()))
                print(f"{kind} {name}: {where}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
