#!/usr/bin/env python3
"""Reads and writes pose libraries from their documented layout alone, so the
C++ reader and writer are checked against code that shares nothing with them.

  pose_library.py dump FILE   one line per record: id, timestamp, source,
                              joints as name=confidence/posX/posY/vecX/vecY/vecZ,
                              and for each map name:WxH:sum:first:last
  pose_library.py write FILE  a library with two records (see fixture())
"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def samples(element):
    width = int(element.get("width"))
    height = int(element.get("height"))
    payload = base64.b64decode("".join(element.text.split()))
    if int(element.get("compression")) != 0:
        (declared,) = struct.unpack(">I", payload[:4])
        payload = zlib.decompress(payload[4:])
        assert declared == len(payload)
    assert len(payload) == width * height * 2
    return width, height, struct.unpack("<%dH" % (width * height), payload)


def dump(path):
    root = ET.parse(path).getroot()
    assert root.tag == "poseLibrary"
    for record in root.iter("QSkeletonData"):
        fields = [record.get("id"), record.get("timestamp"), record.get("source")]
        for joint in record.findall("QSkeletonDataPoint"):
            values = [joint.get(k) for k in ("confidence", "posX", "posY", "vecX", "vecY", "vecZ")]
            fields.append("%s=%s" % (joint.get("name"), "/".join(values)))
        for image in record.findall("QImageUShort"):
            width, height, pixels = samples(image)
            fields.append("%s:%dx%d:%d:%d:%d" % (image.get("name"), width, height,
                                                 sum(pixels), pixels[0], pixels[-1]))
        print(" ".join(fields))


def image_element(parent, name, width, height, pixel):
    raw = b"".join(struct.pack("<H", pixel(x, y)) for y in range(height) for x in range(width))
    payload = struct.pack(">I", len(raw)) + zlib.compress(raw, 6)
    text = base64.b64encode(payload).decode("ascii")
    element = ET.SubElement(parent, "QImageUShort", name=name, encoding="base64",
                            compression="6", width=str(width), height=str(height))
    element.text = "\n" + "".join(text[i:i + 76] + "\n" for i in range(0, len(text), 76))


def fixture():
    root = ET.Element("poseLibrary")
    pose = ET.SubElement(root, "pose", shouldMatchPoses="1,4", shouldNotMatchPoses="")
    first = ET.SubElement(pose, "QSkeletonData", id="5", timestamp="123456789012", source="MS")
    ET.SubElement(first, "QSkeletonDataPoint", name="Head", confidence="0.75", posX="0.5",
                  posY="0.25", vecX="10", vecY="-20.5", vecZ="1800")
    ET.SubElement(first, "QSkeletonDataPoint", name="RightHand", confidence="1", posX="0.125",
                  posY="0.875", vecX="300", vecY="2.5e+02", vecZ="1500")
    image_element(first, "DepthMap", 7, 5, lambda x, y: 1000 + 37 * x + 1000 * y)
    image_element(first, "UserMap", 7, 5, lambda x, y: (x + y) % 3)
    second = ET.SubElement(root, "QSkeletonData", id="6", timestamp="0", source="ONI")
    ET.SubElement(second, "Unrelated", note="skipped")
    ET.SubElement(second, "QSkeletonDataPoint", name="Torso", confidence="0.5", posX="0",
                  posY="1", vecX="0", vecY="0", vecZ="2000")
    return ET.ElementTree(root)


if __name__ == "__main__":
    command, path = sys.argv[1], sys.argv[2]
    if command == "dump":
        dump(path)
    elif command == "write":
        fixture().write(path, encoding="UTF-8", xml_declaration=True)
    else:
        sys.exit("unknown command " + command)
