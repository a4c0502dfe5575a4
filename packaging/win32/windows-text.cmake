# Writes a text file as Windows' Notepad reads it best: UTF-8 with a byte order mark and
# CRLF line ends, @VERSION@ and @HOMEPAGE@ filled in. With PARAGRAPHS, each paragraph is one
# line, for a box that wraps the text to its own width (the installer's licence page).
#   cmake -DIN=readme.txt -DOUT=readme.txt -DVERSION=0.1.0 -DHOMEPAGE=https://... [-DPARAGRAPHS=ON]
#         -P windows-text.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${IN} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@HOMEPAGE@" "${HOMEPAGE}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
if(PARAGRAPHS)
  # A blank line ends a paragraph; any other line break within one becomes a blank.
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\r\r" text "${text}")
  string(REPLACE "\n" " " text "${text}")
  string(REPLACE "\r\r" "\n\n" text "${text}")
  string(APPEND text "\n")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
