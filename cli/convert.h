// The colour mode of the glarion tool: one colour given in one space, printed
// in all four.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Args (the words after "convert") is one of rgb=R,G,B, hsv=H,S,V, hsl=H,S,L
// or cmyk=C,M,Y,K. Converts the given space to RGB, RGB to the other spaces,
// and prints the lines "rgb R G B", "hsl H S L", "hsv H S V", "cmyk C M Y K",
// the given space as given. Bytes are integers 0..255; the whole text of a
// float must be a number (nan and inf included, which then fail the range
// test). Malformed arguments throw EUsage; a range error (a byte outside
// 0..255, or the component's) prints "glarion: ARG: " and what is out of
// range on Err, prints nothing on Out and returns 1.
int RunConvert(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The usage line of the mode, for --help.
extern const char* const kConvertUsage;

}  // namespace cli
