#!/usr/bin/env python3
"""Lists the device code in a CUDA module and checks it against the configured
architectures.

The linked device image sits in the ELF section .nv_fatbin and holds machine
code (kind ELF) per real architecture. Every object compiled as relocatable
device code also leaves its fat binary in __nv_relfatbin; the runtime JIT-links
the PTX found there on a GPU without matching machine code, so every such
object must carry PTX for each virtual architecture.

Fat binary layout (little endian): a container header of u32 magic 0xBA55ED50,
u16 version, u16 header size, u64 size of the entries that follow; then
entries, each a header of u16 kind (1 PTX, 2 ELF), u16, u32 header size,
u64 payload size, ..., u32 architecture at offset 28, followed by the payload.

Usage: fatbin_contents.py MODULE [--expect "75-real;80-real;86-virtual"]
Exit status 0 when the contents match, 1 when not, 77 when the architecture
list cannot be compared (all, native, ...).
"""
import argparse
import re
import struct
import sys

FATBIN_MAGIC = 0xBA55ED50
KINDS = {1: "PTX", 2: "ELF"}
SECTIONS = (".nv_fatbin", "__nv_relfatbin")


def elf_sections(data):
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_at = headers[shstrndx][4]

    def name(offset):
        start = names_at + offset
        return data[start:data.index(b"\0", start)].decode()

    return [(name(h[0]), h) for h in headers]


def fatbin_containers(data, offset, size):
    """Yields the entries (kind, arch) of each container in a section."""
    pos, end = offset, offset + size
    while pos + 16 <= end:
        magic, _version, header_size, entries_size = struct.unpack_from("<IHHQ", data, pos)
        if magic != FATBIN_MAGIC:
            pos += 8  # containers are 8-byte aligned; skip padding
            continue
        entries = []
        entry, stop = pos + header_size, pos + header_size + entries_size
        while entry < stop:
            kind, _, entry_header_size, payload_size = struct.unpack_from("<HHIQ", data, entry)
            arch, = struct.unpack_from("<I", data, entry + 28)
            entries.append((KINDS.get(kind, "kind %d" % kind), arch))
            entry += entry_header_size + payload_size
        yield entries
        pos = stop


def undefined_symbols(data, sections):
    names = []
    for _name, h in sections:
        if h[1] != 11:  # SHT_DYNSYM
            continue
        strtab = sections[h[6]][1][4]
        for off in range(h[4], h[4] + h[5], 24):
            st_name, _info, _other, shndx = struct.unpack_from("<IBBH", data, off)
            if shndx == 0 and st_name:
                start = strtab + st_name
                names.append(data[start:data.index(b"\0", start)].decode())
    return names


def parse_architectures(spec):
    real, virtual = set(), set()
    for item in filter(None, re.split(r"[;,]", spec)):
        m = re.fullmatch(r"(\d+)[af]?(-real|-virtual)?", item)
        if not m:
            return None
        arch = int(m.group(1))
        if m.group(2) != "-virtual":
            real.add(arch)
        if m.group(2) != "-real":
            virtual.add(arch)
    return real, virtual


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("module")
    parser.add_argument("--expect", help="CMAKE_CUDA_ARCHITECTURES of the build")
    args = parser.parse_args()

    data = open(args.module, "rb").read()
    sections = elf_sections(data)
    found = {name: [] for name in SECTIONS}
    for name, h in sections:
        if name in found:
            found[name].extend(fatbin_containers(data, h[4], h[5]))
    for name in SECTIONS:
        for i, entries in enumerate(found[name]):
            listed = ", ".join("%s %s_%d" % (k, "compute" if k == "PTX" else "sm", a) for k, a in entries)
            print("%s[%d]: %s" % (name, i, listed))

    if not args.expect:
        return 0
    expected = parse_architectures(args.expect)
    if expected is None:
        print("cannot compare with the architecture list %r" % args.expect)
        return 77
    real, virtual = expected
    failures = []

    linked = found[".nv_fatbin"]
    if len(linked) != 1:
        failures.append("expected one linked device image in .nv_fatbin, found %d" % len(linked))
    for entries in linked:
        machine = {a for k, a in entries if k == "ELF"}
        if machine != real:
            failures.append("linked machine code for %s, configured %s" % (sorted(machine), sorted(real)))
    if not found["__nv_relfatbin"]:
        failures.append("no relocatable device code in __nv_relfatbin")
    for i, entries in enumerate(found["__nv_relfatbin"]):
        ptx = {a for k, a in entries if k == "PTX"}
        if ptx != virtual:
            failures.append("__nv_relfatbin[%d] has PTX for %s, configured %s" % (i, sorted(ptx), sorted(virtual)))

    # Without the device-link step the module refers to registration
    # functions that only the device link generates.
    unresolved = [s for s in undefined_symbols(data, sections) if s.startswith("__cudaRegisterLinkedBinary")]
    if unresolved:
        failures.append("unresolved device-link symbols: " + ", ".join(unresolved))

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("machine code for sm_%s and PTX for compute_%s as configured" %
              (",".join(map(str, sorted(real))), ",".join(map(str, sorted(virtual)))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
