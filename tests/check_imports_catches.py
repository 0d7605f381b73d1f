#!/usr/bin/python3 -I
"""The imports check refuses what keeps a program off Windows 2000: copies
of the program, each with one thing changed in its bytes, must each be
refused with words that name it, and the program itself passes.
    check_imports_catches.py PROGRAM.exe"""
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import check_imports  # noqa: E402
import pefile  # noqa: E402


def renamed(old, new):
    """An imported function's or library's name changed where the import
    table has it, its length kept."""
    def change(data, program):
        assert len(old) == len(new)
        for entry in program.DIRECTORY_ENTRY_IMPORT:
            places = [(entry.dll, entry.struct.Name)] + [(i.name, i.name_offset) for i in entry.imports]
            for name, place in places:
                if name == old:
                    offset = program.get_offset_from_rva(place) if name == entry.dll else place
                    return data[:offset] + new + data[offset + len(new):]
        raise LookupError(old)
    return change


def version(field, major, minor):
    """FIELD's version in the PE header made MAJOR.MINOR."""
    def change(data, program):
        header = program.OPTIONAL_HEADER
        for name, value in (("Major", major), ("Minor", minor)):
            offset = header.get_file_offset() + header.__field_offsets__[name + field + "Version"]
            data = data[:offset] + struct.pack("<H", value) + data[offset + 2:]
        return data
    return change


def delay_directory(data, program):
    entry = program.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]]
    offset = entry.get_file_offset()
    # It points at the import directory: a table that can be read as one.
    imports = program.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]]
    return data[:offset] + struct.pack("<II", imports.VirtualAddress, 32) + data[offset + 8:]


# The change, and what the check must then say.
CASES = [
    (renamed(b"VirtualQuery", b"GetErrorMode"), "not known to exist on Windows 2000: KERNEL32.DLL!GetErrorMode"),
    (renamed(b"USER32.dll", b"SHLWAPI.dl"), "could stand in for: SHLWAPI.DL"),
    (version("OperatingSystem", 6, 0), "asks for OperatingSystem version 6.0"),
    (version("Subsystem", 5, 1), "asks for Subsystem version 5.1"),
    (delay_directory, "has delay imports"),
]


def main():
    data = open(sys.argv[1], "rb").read()
    allowed = check_imports.allowed_imports()
    program = pefile.PE(data=data)
    found, _ = check_imports.problems(data, allowed)
    faults = ["the program itself is refused: %s" % found] if found else []
    for change, words in CASES:
        found, _ = check_imports.problems(change(data, program), allowed)
        if not any(words in problem for problem in found):
            faults.append("a program that %s... passed, or was refused for something else: %s" % (words, found))
    print("\n".join(faults) or "%d changed programs refused, each for its change" % len(CASES))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
