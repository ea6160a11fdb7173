#!/usr/bin/env python3
"""The code blocks of README.md, as the README test uses them.

The convention (README.md repeats it briefly at its end, for whoever adds a block):

  ```cpp    The body of a test of its own (frame.h), run in order. The frame gives `image` (an ORVIX*
            whose every operation must succeed), `w` (a host window, the current target, with
            image controls 1 to 10 of 100 x 80 pixels; control 1 shows photo.png), `blob` (a BLOB
            of photo.png) and `bytesOfAPngFile`. The current folder is the test's own and holds
            photo.png, photo.jpg, pictures/ (a.png, b.jpg), more/a.tif and pictures.dll (picture
            resources LOGO and #9); the program has the picture resource LOGO. A web address
            "http://example.com/NAME" is served a picture by the frame's own server. No message may
            be shown. Lines starting with #include, and definitions that begin at the left margin
            with `static`, `struct` or `class` (up to their closing `}` or `};` at the left
            margin), go to file scope.
  ```c      The same, compiled as C, with `hwnd` (the window handle of w) for the C++ names.
  ```cmake  The one block: the package test builds it as an application's CMakeLists.txt.
  ```sh     Run by bash (stopping at the first failure) in such a folder when it runs the tool
            (a line starts with ./scripts/orvix); $WINDOW is then a window's handle. Any other
            sh block is only parsed.
  ```bat    Run by cmd.exe in such a folder, with orvix.exe on the PATH and %WINDOW%; every
            command must succeed.

  ```csharp  C# and Python, which are not run here: checked against capi/orvix_c.h instead.
  ```python  Every binding (a C# DllImport or delegate; a Python function's argtypes and
            restype, a WINFUNCTYPE) must name a function of the header with its parameters, each
            of a type that marshals as the header's on both architectures (TYPES below: long is
            32 bits, orvix_size as wide as a pointer, text is ANSI and a returned text stays the
            library's); every DllImport and delegate is stdcall and
            ANSI, a Python library is no CDLL (WinDLL) and a callback type a WINFUNCTYPE, and
            every call passes as many arguments as the function takes.

Any other block (another language, no language, indented code) fails the test.

  readme_blocks.py generate README.md OUT.cpp OUT.c   the C++ and C tests of the cpp and c blocks
      (OUT.c also gives readme_c_blocks(HWND), which runs every c block in order)
  readme_blocks.py shell README.md                    runs or parses the sh and bat blocks; the
      environment gives ORVIX_LAUNCHER, ORVIX_BUILD_DIR, ORVIX_TOOL_DIR (Windows path of
      orvix.exe's folder), ORVIX_FIXTURES, ORVIX_PICTURES_DLL and ORVIX_WINDOW_EXE
  readme_blocks.py bindings README.md HEADER          checks the csharp and python blocks
  readme_blocks.py faults FAULTS.md HEADER            each block of FAULTS.md starts with a
      comment "expect: TEXT" and must give exactly one fault, which contains TEXT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

LANGUAGES = ("cpp", "c", "cmake", "sh", "bat", "csharp", "python")
WEB = re.compile(r'"http://example\.com/([^"]*)"')
LAUNCHER = "./scripts/orvix"


class Block:
    def __init__(self, language, line, text, source="README.md"):
        self.language, self.line, self.lines, self.source = language, line, text, source

    def __repr__(self):
        return f"{self.source}:{self.line}: ```{self.language}"


def blocks(readme):
    """Every fenced block, checked against the convention."""
    found, errors = [], []
    lines = open(readme, encoding="utf-8").read().split("\n")
    i, previous_blank = 0, True
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            language = line[3:].strip()
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                i += 1
            if language not in LANGUAGES:
                errors.append(f"README.md:{start}: a ```{language} block: use one of {LANGUAGES}")
            else:
                found.append(Block(language, start + 1, lines[start:i], os.path.basename(readme)))
            previous_blank = False
        elif previous_blank and line.startswith("    ") and line.strip():
            errors.append(f"README.md:{i + 1}: indented code: fence it (```sh, ```cpp, ...)")
        else:
            previous_blank = not line.strip()
        i += 1
    if errors:
        sys.exit("\n".join(errors))
    return found


def split_scope(block):
    """The block's file-scope lines and its body, both as long as the block (blank in place of
    what went to the other), so that #line keeps the README's numbering."""
    scope, body, inside = [], [], None
    for line in block.lines:
        starts = re.match(r"(static|struct|class)\b", line) and not line.rstrip().endswith(";")
        if inside is None and (line.startswith("#include") or starts):
            inside = "include" if line.startswith("#include") else "definition"
        if inside:
            scope.append(line)
            body.append("")
            if inside == "include" or line.rstrip() in ("}", "};"):
                inside = None
        else:
            scope.append("")
            body.append(WEB.sub(r'WebAddress("\1")', line) if block.language == "cpp" else line)
    return scope, body


def generate(readme, cpp_out, c_out):
    path = os.path.abspath(readme).replace("\\", "/")
    cpp = ["// Generated from README.md by tests/readme/readme_blocks.py: edit README.md instead.",
           '#include "frame.h"', ""]
    c = ["/* Generated from README.md by tests/readme/readme_blocks.py: edit README.md instead. */",
         "#include <windows.h>", ""]
    c_names = []
    for block in blocks(readme):
        if block.language not in ("cpp", "c"):
            continue
        scope, body = split_scope(block)
        out = cpp if block.language == "cpp" else c
        if any(scope):
            out += [f'#line {block.line} "{path}"'] + scope
        if block.language == "cpp":
            cpp += [f"TEST_F(Readme, Line{block.line}) {{", f'#line {block.line} "{path}"']
            cpp += body + ["}", ""]
        else:
            name = f"readme_c_line_{block.line}"
            c += [f"void {name}(HWND hwnd) {{", "  (void)hwnd;", f'#line {block.line} "{path}"']
            c += body + ["}", ""]
            cpp += [f'extern "C" void {name}(HWND hwnd);',
                    f"TEST_F(Readme, Line{block.line}C) {{ {name}(hwnd); }}", ""]
            c_names.append(name)
    # Every C block in order, for a program of its own (the package test's MSVC-style one).
    c += ["void readme_c_blocks(HWND hwnd) {"] + [f"  {name}(hwnd);" for name in c_names] + ["}"]
    for name, text in ((cpp_out, cpp), (c_out, c)):
        with open(name, "w") as f:
            f.write("\n".join(text) + "\n")


def folder_with_fixtures(root):
    """A fresh folder with the pictures the blocks name."""
    fixtures = os.environ["ORVIX_FIXTURES"]
    work = tempfile.mkdtemp(prefix="readme_", dir=root)
    for name, source in (("photo.png", "letter_f.png"), ("pictures/a.png", "green_3x2.png"),
                         ("pictures/b.bmp", "big_256.bmp")):
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        shutil.copy(os.path.join(fixtures, source), os.path.join(work, name))
    shutil.copy(os.environ["ORVIX_PICTURES_DLL"], os.path.join(work, "pictures.dll"))
    os.makedirs(os.path.join(work, "more"))
    tool = [os.environ["ORVIX_LAUNCHER"], "convert"]
    for source, destination in (("photo.png", "photo.jpg"), ("photo.png", "more/a.tif")):
        subprocess.run(tool + [source, destination], cwd=work, check=True)
    return work


def run_shell(readme):
    failed = []
    # Wine as the launcher runs it: the window below must live where the tool looks.
    os.environ.update(WINEPREFIX=os.path.join(os.environ["ORVIX_BUILD_DIR"], "wineprefix"),
                      WINEDEBUG="-all")
    root = tempfile.mkdtemp(prefix="readme_shell_")
    # A window of our own for the commands that take a window's handle; it goes when its input
    # closes.
    holder = subprocess.Popen(["wine", os.environ["ORVIX_WINDOW_EXE"]], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    window = holder.stdout.readline().strip()
    try:
        for block in blocks(readme):
            if block.language not in ("sh", "bat"):
                continue
            text = "\n".join(block.lines) + "\n"
            commands = [l for l in block.lines if l.strip() and not l.lstrip().startswith("#")]
            if block.language == "sh" and not any(c.startswith(LAUNCHER) for c in commands):
                result = subprocess.run(["bash", "-n"], input=text, text=True,
                                        capture_output=True)
                what = "parsed"
            else:
                work = folder_with_fixtures(root)
                os.makedirs(os.path.join(work, "scripts"))
                os.symlink(os.environ["ORVIX_LAUNCHER"], os.path.join(work, "scripts", "orvix"))
                env = dict(os.environ, WINDOW=window)
                if block.language == "sh":
                    result = subprocess.run(["bash", "-e"], input=text, text=True, cwd=work,
                                            env=env, capture_output=True)
                else:
                    # cmd.exe goes on after a failed command: each is followed by a check.
                    checked = "".join(f"{c}\r\nif errorlevel 1 exit /b 1\r\n" for c in commands)
                    with open(os.path.join(work, "block.bat"), "w") as f:
                        f.write("@echo off\r\n" + checked)
                    env["WINEPATH"] = os.environ["ORVIX_TOOL_DIR"]
                    result = subprocess.run(["wine", "cmd.exe", "/c", "block.bat"], cwd=work,
                                            env=env, capture_output=True, text=True)
                what = "ran"
            print(f"{block}: {what}, exit code {result.returncode}")
            if result.returncode != 0:
                failed.append(block)
                print(result.stdout + result.stderr)
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)
        shutil.rmtree(root, ignore_errors=True)
    if failed:
        sys.exit(f"failed: {failed}")


# How each C type of the header may be written in C# and in Python's ctypes. A returned text is
# the library's own: C# takes it as IntPtr (a string return would be freed by the marshaller)
# and ctypes as c_char_p (a copy).
TYPES = {
    "void*": ({"IntPtr"}, {"c_void_p"}),
    "const void*": ({"byte[]", "IntPtr"}, {"c_char_p", "c_void_p"}),
    "void**": ({"out IntPtr", "ref IntPtr"}, {"POINTER(c_void_p)"}),
    "const char*": ({"string"}, {"c_char_p"}),
    "int": ({"int"}, {"c_int"}),
    "long": ({"int"}, {"c_long"}),
    "long*": ({"out int", "ref int"}, {"POINTER(c_long)"}),
    # long on x86 and 64 bits on x64: the pointer-sized types, which are that on both.
    "orvix_size": ({"nint", "IntPtr"}, {"c_ssize_t"}),
    "orvix_size*": ({"out nint", "ref nint", "out IntPtr", "ref IntPtr"}, {"POINTER(c_ssize_t)"}),
    "orvix_picture_info*": ({"out OrvixPictureInfo", "ref OrvixPictureInfo"},
                            {"POINTER(OrvixPictureInfo)"}),
    "orvix_message_callback": ({"OrvixMessageCallback"}, {"OrvixMessageCallback"}),
}
RETURNS = {"void": ({"void"}, {"None"}), "const char*": ({"IntPtr"}, {"c_char_p"})}


def c_type(declaration):
    """The type of a parameter or return declaration, without its name: "const char*"."""
    declaration = re.sub(r"\s*\*\s*", "* ", declaration.strip()).strip()
    words = declaration.replace("*", " * ").split()
    if len(words) > 1 and words[-1] != "*":
        words = words[:-1]  # the parameter's name
    return " ".join(words).replace(" *", "*")


def prototypes(header):
    """The header's functions and its callback type: name -> (return type, [parameter types])."""
    text = re.sub(r"/\*.*?\*/", " ", open(header, encoding="utf-8").read(), flags=re.S)
    found = {}
    for result, name, parameters in re.findall(
            r"ORVIX_C_API\s+([\w\s*]+?)\s*ORVIX_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text):
        found[name] = (c_type(result), [c_type(p) for p in parameters.split(",")
                                        if p.strip() not in ("", "void")])
    # The callback type goes by the name the bindings give it.
    for result, name, parameters in re.findall(
            r"typedef\s+(\w+)\s*\(\s*ORVIX_CALL\s*\*\s*(\w+)\s*\)\s*\(([^)]*)\)\s*;", text):
        found["OrvixMessageCallback" if name == "orvix_message_callback" else name] = (
            c_type(result), [c_type(p) for p in parameters.split(",")])
    return found


def structure(header):
    """The info structure's fields in order: [(name, type)], an array as "char[8]"."""
    text = re.sub(r"/\*.*?\*/", " ", open(header, encoding="utf-8").read(), flags=re.S)
    body = re.search(r"typedef struct orvix_picture_info \{(.*?)\} orvix_picture_info;", text, re.S)
    fields = []
    for declaration in body.group(1).split(";"):
        words = declaration.replace(",", " , ").split()
        if not words:
            continue
        for name in " ".join(words[1:]).split(","):
            array = re.match(r"\s*(\w+)\s*(?:\[(\d+)\])?", name)
            fields.append((array.group(1),
                           f"{words[0]}[{array.group(2)}]" if array.group(2) else words[0]))
    return fields


# How each field type of the structure is written: C# (a text array as a ByValTStr of its size),
# and ctypes.
FIELDS = {"long": ("int", "c_long"), "double": ("double", "c_double")}


def field_written(c, language):
    array = re.match(r"char\[(\d+)\]", c)
    if array:
        return (f"string[{array.group(1)}]", f"c_char*{array.group(1)}")[language]
    return FIELDS.get(c, ("?", "?"))[language]


def check_structure(fields, block, given, language):
    expected = [(name, field_written(c, language)) for name, c in fields]
    if given != expected:
        return [f"{block}: OrvixPictureInfo's fields are {expected}, written {given}"]
    return []


def written_as(c, language, returned=False):
    """The spellings that marshal as C type c in language (0: C#, 1: Python)."""
    table = RETURNS if returned and c in RETURNS else TYPES
    return table.get(c, (set(), set()))[language]


def top_level_arguments(text, start):
    """How many arguments the call whose "(" is at text[start] passes."""
    depth, count, seen = 0, 0, False
    for i in range(start, len(text)):
        ch = text[i]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                return count + 1 if seen else 0
        elif ch == "," and depth == 1:
            count += 1
        elif depth >= 1 and not ch.isspace():
            seen = True
    return -1


def check_binding(functions, block, name, result, parameters, language):
    """Faults of one binding: result and parameters as the block writes them."""
    if name not in functions:
        return [f"{block}: {name} is not in the header"]
    c_result, c_parameters = functions[name]
    if len(parameters) != len(c_parameters):
        return [f"{block}: {name} takes {len(c_parameters)} parameters, not {len(parameters)}"]
    faults = []
    if result not in written_as(c_result, language, returned=True):
        faults.append(f"{block}: {name} returns {c_result} in C, written {result}")
    for i, (given, c) in enumerate(zip(parameters, c_parameters)):
        if given not in written_as(c, language):
            faults.append(f"{block}: parameter {i + 1} of {name} is {c} in C, written {given}")
    return faults


def check_csharp(functions, fields, block):
    text, faults = "\n".join(block.lines), []
    for attribute, kind, result, name, parameters in re.findall(
            r"\[(DllImport|UnmanagedFunctionPointer)\(([^\]]*)\)\]\s*(?:public\s+|internal\s+)?"
            r"(?:static\s+extern|delegate)\s+([\w\[\]]+)\s+(\w+)\s*\(([^)]*)\)\s*;",
            text):
        if "CallingConvention.StdCall" not in kind:
            faults.append(f"{block}: {name} is not CallingConvention.StdCall")
        if "CharSet.Ansi" not in kind:
            faults.append(f"{block}: {name} is not CharSet.Ansi")
        given = [" ".join(p.split()[:-1]) for p in parameters.split(",") if p.strip()]
        faults += check_binding(functions, block, name, result, given, 0)
    for attribute, body in re.findall(r"\[StructLayout\(([^\]]*)\)\]\s*(?:public\s+)?struct\s+"
                                      r"OrvixPictureInfo\s*\{(.*?)\}", text, re.S):
        if "LayoutKind.Sequential" not in attribute or "CharSet.Ansi" not in attribute:
            faults.append(f"{block}: OrvixPictureInfo is not LayoutKind.Sequential, CharSet.Ansi")
        given = []
        for size, kind, names in re.findall(
                r"(?:\[MarshalAs\(UnmanagedType\.ByValTStr,\s*SizeConst\s*=\s*(\d+)\)\]\s*)?"
                r"public\s+(\w+)\s+([\w\s,]+);", body):
            given += [(n.strip(), f"{kind}[{size}]" if size else kind) for n in names.split(",")]
        faults += check_structure(fields, block, given, 0)
    return faults


def check_python(functions, fields, block):
    text, faults = "\n".join(block.lines), []
    if re.search(r"\b(CDLL|cdll)\b", text):
        faults.append(f"{block}: CDLL calls cdecl functions; load the library with WinDLL")
    if "CFUNCTYPE" in text:
        faults.append(f"{block}: CFUNCTYPE makes a cdecl callback; use WINFUNCTYPE")
    restypes = dict(re.findall(r"\.(\w+)\.restype\s*=\s*(\S+)", text))
    argtypes = dict(re.findall(r"\.(\w+)\.argtypes\s*=\s*\[([^\]]*)\]", text))
    for name in sorted(set(restypes) | set(argtypes)):
        if name not in restypes or name not in argtypes:
            faults.append(f"{block}: {name}: give both argtypes and restype")
            continue
        given = [re.sub(r"\s+", "", p) for p in argtypes[name].split(",") if p.strip()]
        faults += check_binding(functions, block, name, restypes[name], given, 1)
    for body in re.findall(r"class\s+OrvixPictureInfo\(Structure\):\s*_fields_\s*=\s*"
                           r"\[(.*?)\]\s*(?:\n|$)", text, re.S):
        given = [(n, re.sub(r"\s+", "", t)) for n, t in
                 re.findall(r"\(\s*\"(\w+)\"\s*,\s*([^)]+?)\s*\)", body)]
        faults += check_structure(fields, block, given, 1)
    for name, result, parameters in re.findall(r"(\w+)\s*=\s*WINFUNCTYPE\(([^,)]+),?([^)]*)\)",
                                               text):
        given = [p.strip() for p in parameters.split(",") if p.strip()]
        faults += check_binding(functions, block, name, result.strip(), given, 1)
    return faults


def check_calls(functions, block):
    """Every call of a function of the header passes as many arguments as it takes."""
    text, faults = "\n".join(block.lines), []
    for match in re.finditer(r"\b(orvix_\w+)\s*\(", text):
        name = match.group(1)
        before = text[:match.start()].rstrip()
        if before.endswith(("extern", "void", "int", "IntPtr")) or name not in functions:
            continue  # a declaration, checked above, or not a function
        count = top_level_arguments(text, match.end() - 1)
        if count != len(functions[name][1]):
            faults.append(f"{block}: a call of {name} passes {count} arguments, "
                          f"not {len(functions[name][1])}")
    return faults


def binding_faults(block, functions, fields):
    check = check_csharp if block.language == "csharp" else check_python
    return check(functions, fields, block) + check_calls(functions, block)


def check_bindings(readme, header):
    functions, fields = prototypes(header), structure(header)
    faults, checked = [], 0
    for block in blocks(readme):
        if block.language in ("csharp", "python"):
            faults += binding_faults(block, functions, fields)
            checked += 1
    print(f"{checked} blocks checked against {header}")
    if faults:
        sys.exit("\n".join(faults))


def check_faults(faults_file, header):
    """The checker itself: each block of faults_file holds one fault, named by its first line."""
    functions, fields, wrong = prototypes(header), structure(header), []
    for block in blocks(faults_file):
        expected = re.sub(r"^\s*(#|//)\s*expect:\s*", "", block.lines[0])
        faults = binding_faults(block, functions, fields)
        print(f"{block}: {faults}")
        if len(faults) != 1 or expected not in faults[0]:
            wrong.append(f"{block}: expected one fault with \"{expected}\", got {faults}")
    if wrong:
        sys.exit("\n".join(wrong))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(*sys.argv[2:5])
    elif sys.argv[1] == "bindings":
        check_bindings(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "faults":
        check_faults(sys.argv[2], sys.argv[3])
    else:
        run_shell(sys.argv[2])
