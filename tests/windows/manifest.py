#!/usr/bin/env python3
"""Checks the application manifest inside a Windows executable as Windows reads it.

The manifest is taken from the executable's resources (type RT_MANIFEST, 24,
name 1), parsed as XML, and held to Microsoft's documented schema of
application manifests: the assembly element and its namespaces, the
identity, the requested execution level and the supported operating
systems. Windows will not start a program whose manifest is not well-formed
XML ("side-by-side configuration is incorrect"), and it ignores elements in
a namespace it does not know, such as a misspelt one.

    manifest.py EXE VERSION      (VERSION as project() has it: three numbers)
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
# The supportedOS Ids Microsoft documents, "Application manifests".
KNOWN_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
# The elements the assembly holds, and no other: Windows ignores one in a
# namespace it does not know, such as a misspelt one, and will not start a
# program whose dependency it cannot find.
ASSEMBLY_CHILDREN = {f"{{{ASM_V1}}}assemblyIdentity", f"{{{ASM_V1}}}description",
                     f"{{{ASM_V3}}}trustInfo", f"{{{COMPATIBILITY}}}compatibility"}


def fail(message):
    sys.exit(f"manifest: {message}")


def manifest_of(exe):
    """The bytes of resource 24/1 of a PE image, by its resource directory."""
    image = open(exe, "rb").read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        fail(f"{exe} is not a PE image")
    sections_count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        fail(f"{exe} is not PE32+")
    # The data directories follow the PE32+ optional header's 112 bytes; the
    # resource table is the third.
    resources_rva = struct.unpack_from("<I", image, optional + 112 + 2 * 8)[0]
    sections = optional + optional_size

    def offset(rva):
        for i in range(sections_count):
            size, address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", image, sections + 40 * i + 8)
            if address <= rva < address + max(size, raw_size):
                return raw_offset + rva - address
        fail(f"address {rva:#x} is in no section of {exe}")

    base = offset(resources_rva)

    def entry(directory, wanted=None):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        return None

    by_type = entry(0, 24)
    by_name = by_type is not None and entry(by_type & 0x7FFFFFFF, 1)
    leaf = by_name and entry(by_name & 0x7FFFFFFF)
    if not leaf or leaf & 0x80000000:
        fail(f"{exe} has no application manifest (resource 24, name 1)")
    data_rva, size = struct.unpack_from("<II", image, base + leaf)
    return image[offset(data_rva):offset(data_rva) + size]


def only(parent, tag, what):
    found = parent.findall(tag)
    if len(found) != 1:
        fail(f"the manifest has {len(found)} {what}, not one")
    return found[0]


def check(manifest, version):
    try:
        assembly = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        fail(f"the manifest is not well-formed XML, so Windows will not start the program: {error}")
    if assembly.tag != f"{{{ASM_V1}}}assembly" or assembly.get("manifestVersion") != "1.0":
        fail(f"the root is {assembly.tag} with manifestVersion {assembly.get('manifestVersion')},"
             f" not {{{ASM_V1}}}assembly with 1.0")
    for child in assembly:
        if child.tag not in ASSEMBLY_CHILDREN:
            fail(f"the assembly holds {child.tag}, not only {sorted(ASSEMBLY_CHILDREN)}")

    identity = only(assembly, f"{{{ASM_V1}}}assemblyIdentity", "assemblyIdentity")
    four_parts = version + ".0"
    expected = {"type": "win32", "name": "sumprod", "version": four_parts,
                "processorArchitecture": "amd64"}
    for attribute, value in expected.items():
        if identity.get(attribute) != value:
            fail(f"assemblyIdentity has {attribute}={identity.get(attribute)!r}, not {value!r}")
    parts = four_parts.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 65535 for p in parts):
        fail(f"the identity's version {four_parts} is not four numbers of 0 to 65535")

    level = only(assembly,
                 f"{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges"
                 f"/{{{ASM_V3}}}requestedExecutionLevel", "requestedExecutionLevel")
    if level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
        fail(f"requestedExecutionLevel has level={level.get('level')!r}"
             f" uiAccess={level.get('uiAccess')!r}, not asInvoker and false")

    application = only(assembly, f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application",
                       "compatibility application")
    systems = [os.get("Id", "").lower() for os in application.findall(f"{{{COMPATIBILITY}}}supportedOS")]
    unknown = [Id for Id in systems if Id not in KNOWN_OS]
    if unknown:
        fail(f"supportedOS names {unknown}, which Windows does not know")
    if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in systems:
        fail("supportedOS does not name Windows 10 and 11")
    print(f"manifest: a well-formed manifest for sumprod {four_parts}, amd64, asInvoker,"
          f" supported on {', '.join(KNOWN_OS[Id] for Id in systems)}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    check(manifest_of(sys.argv[1]), sys.argv[2])
