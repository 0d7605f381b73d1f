#!/usr/bin/python3 -I
"""Checks that a program runs on Windows 2000 and later: every function it
imports is in windows2000_imports.txt beside this file, and its PE header
asks for no newer operating system or subsystem than 5.0. Also that nothing
but KERNEL32, USER32 and msvcrt is bound to it: Windows takes those from
the system folder whatever lies beside the program, and everything else is
loaded at run time, from there only. Delay imports must not be there at
all: they would be loaded from beside the program.

The PE file is read with pefile, so the verdict is the same whatever
binutils prints.
    check_imports.py PROGRAM.exe"""
import os
import sys

import pefile

ALLOWED_LIST = os.path.join(os.path.dirname(os.path.realpath(__file__)), "windows2000_imports.txt")
BOUND = {"KERNEL32.DLL", "USER32.DLL", "MSVCRT.DLL"}
WINDOWS_2000 = (5, 0)


def allowed_imports():
    with open(ALLOWED_LIST) as listing:
        return {line.strip() for line in listing if line.strip() and not line.startswith("#")}


def imports_of(program):
    """Every imported function, as "DLL!function" (or "DLL!#ordinal")."""
    found = set()
    for entry in getattr(program, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode("ascii", "backslashreplace").upper()
        for imported in entry.imports:
            name = imported.name.decode("ascii", "backslashreplace") if imported.name else "#%d" % imported.ordinal
            found.add("%s!%s" % (dll, name))
    return found


def problems(data, allowed):
    """What keeps the program of DATA off Windows 2000, in words; none when
    it runs there."""
    program = pefile.PE(data=data, fast_load=True)
    program.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
                                                pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    imports = imports_of(program)
    found = [] if imports else ["no imports read"]
    found += ["an import not known to exist on Windows 2000: " + name for name in sorted(imports - allowed)]
    bound = sorted({name.split("!")[0] for name in imports} - BOUND)
    if bound:
        found.append("libraries bound to the program that a DLL beside it could stand in for: " + " ".join(bound))
    delayed = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]
    if program.OPTIONAL_HEADER.DATA_DIRECTORY[delayed].VirtualAddress:
        found.append("the program has delay imports: list and check them before allowing them")
    header = program.OPTIONAL_HEADER
    for field in ("OperatingSystem", "Subsystem"):
        version = (getattr(header, "Major%sVersion" % field), getattr(header, "Minor%sVersion" % field))
        if version > WINDOWS_2000:
            found.append("the PE header asks for %s version %d.%d; Windows 2000 is 5.0" % (field, *version))
    return found, imports


def main():
    if len(sys.argv) != 2:
        print("usage: check_imports.py PROGRAM.exe", file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as source:
            found, imports = problems(source.read(), allowed_imports())
    except (OSError, pefile.PEFormatError) as error:
        print("%s can't be read as a program: %s" % (sys.argv[1], error))
        return 1
    for problem in found:
        print(problem)
    print("%d imports from %s" % (len(imports), " ".join(sorted({name.split("!")[0] for name in imports}))))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
