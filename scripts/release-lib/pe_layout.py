"""The layout of a 32-bit Windows program's file, read with pefile: its
headers, its sections, the certificate table that holds its signature, the
PE checksum; and a signature attached to an unsigned program exactly as
osslsigncode lays it out, so that a signed file can be rebuilt byte for
byte from the unsigned program and the signature alone."""
import hashlib
import struct

import pefile

SECURITY_DIRECTORY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
WIN_CERT_REVISION_2_0 = 0x0200
WIN_CERT_TYPE_PKCS_SIGNED_DATA = 2


class NotAProgram(Exception):
    pass


class Layout:
    """Where things lie in one program's bytes."""

    def __init__(self, data):
        try:
            pe = pefile.PE(data=data, fast_load=True)
        except Exception as error:  # pefile's own, or what junk makes it raise
            raise NotAProgram(str(error)) from None
        self.checksum_offset = pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")
        directories = pe.OPTIONAL_HEADER.DATA_DIRECTORY
        if len(directories) <= SECURITY_DIRECTORY:
            raise NotAProgram("its optional header has no certificate table entry")
        security = directories[SECURITY_DIRECTORY]
        self.security_entry_offset = security.get_file_offset()
        # The certificate table's address is a file offset, not an RVA.
        self.table_offset, self.table_size = security.VirtualAddress, security.Size
        self.headers_end = pe.OPTIONAL_HEADER.SizeOfHeaders
        self.sections = [(s.Name.rstrip(b"\0"), s.PointerToRawData, s.SizeOfRawData)
                         for s in pe.sections]
        pe.close()

    def signed(self):
        return self.table_offset != 0 or self.table_size != 0

    def where(self, offset):
        """What holds OFFSET, in words: the headers or a section by name
        (its name as raw bytes, for the caller to escape); None past them."""
        for name, start, size in self.sections:
            if start <= offset < start + size:
                return ("section", name)
        if offset < self.headers_end:
            return ("headers", None)
        return None


def checksum(data, checksum_offset):
    """The PE checksum of DATA, its own four bytes counted as zero."""
    body = bytearray(data)
    body[checksum_offset:checksum_offset + 4] = b"\0\0\0\0"
    if len(body) % 2:
        body += b"\0"
    total = sum(struct.unpack("<%dH" % (len(body) // 2), body))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def with_checksum(data, layout):
    value = checksum(data, layout.checksum_offset)
    data[layout.checksum_offset:layout.checksum_offset + 4] = struct.pack("<I", value)
    return data


def table_entry(signature):
    """The certificate table osslsigncode writes for one signature: a
    WIN_CERTIFICATE header, the DER, zeros up to eight bytes."""
    padding = -len(signature) % 8
    return (struct.pack("<IHH", 8 + len(signature) + padding, WIN_CERT_REVISION_2_0,
                        WIN_CERT_TYPE_PKCS_SIGNED_DATA) + signature + b"\0" * padding)


def attach(unsigned, signature):
    """UNSIGNED (a program without a certificate table) signed with the DER
    SIGNATURE, laid out as osslsigncode attaches it: the file padded with
    zeros to eight bytes, the table at its end, the security directory
    entry naming it, the PE checksum made anew."""
    layout = Layout(unsigned)
    if layout.signed():
        raise NotAProgram("the program to attach a signature to is signed already")
    data = bytearray(unsigned) + b"\0" * (-len(unsigned) % 8)
    entry = table_entry(signature)
    data[layout.security_entry_offset:layout.security_entry_offset + 8] = struct.pack(
        "<II", len(data), len(entry))
    data += entry
    return bytes(with_checksum(data, layout))


def strip(signed):
    """SIGNED without its certificate table: cut where the table starts,
    its directory entry zeroed, the checksum made anew. What follows the
    table, if anything, goes with it; the whole-file comparison catches it."""
    layout = Layout(signed)
    if not layout.signed():
        return signed
    data = bytearray(signed[:min(layout.table_offset, len(signed))])
    data[layout.security_entry_offset:layout.security_entry_offset + 8] = b"\0" * 8
    return bytes(with_checksum(data, layout))


def authenticode_digest(data, layout, algorithm):
    """DATA's digest as an Authenticode signature states it: every byte but
    the PE checksum, the certificate table's directory entry and the
    table itself."""
    checksum_at, entry_at = layout.checksum_offset, layout.security_entry_offset
    table_end = layout.table_offset + layout.table_size
    digest = hashlib.new(algorithm)
    for start, end in ((0, checksum_at), (checksum_at + 4, entry_at), (entry_at + 8, layout.table_offset),
                       (table_end, len(data))):
        digest.update(data[start:end])
    return digest.digest()


def table_signature(data, layout):
    """The DER object at the start of the certificate table's first entry,
    as long as its own length says; None when there is none to read."""
    start, end = layout.table_offset + 8, layout.table_offset + layout.table_size
    # The table follows the headers, the security entry and every section.
    before = max([layout.headers_end, layout.security_entry_offset + 8] +
                 [raw + size for _, raw, size in layout.sections])
    if layout.table_offset < before or end > len(data) or start + 2 > end:
        return None
    revision, kind = struct.unpack_from("<HH", data, layout.table_offset + 4)
    if (revision, kind) != (WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA):
        return None
    length = der_length(data, start, end)
    return None if length is None else bytes(data[start:start + length])


def der_length(data, start, end):
    """The whole length of the definite-length DER object at START, or None."""
    if data[start] != 0x30:
        return None
    first = data[start + 1]
    if first < 0x80:
        size, header = first, 2
    else:
        count = first & 0x7F
        if count == 0 or count > 4 or start + 2 + count > end:
            return None
        size, header = int.from_bytes(data[start + 2:start + 2 + count], "big"), 2 + count
    return header + size if start + header + size <= end else None
