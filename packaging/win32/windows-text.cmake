# Writes a text file as Windows' Notepad reads it best: UTF-8 with a byte order mark and
# CRLF line ends, @VERSION@ and @HOMEPAGE@ filled in.
#   cmake -DIN=readme.txt -DOUT=readme.txt -DVERSION=0.1.0 -DHOMEPAGE=https://... -P windows-text.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${IN} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@HOMEPAGE@" "${HOMEPAGE}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
