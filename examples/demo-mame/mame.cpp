// A stand-in emulator for trying the tool, built for every platform: it
// knows a handful of invented games and prints their listing when asked with
// -listinfo. Any other request is refused, as a current emulator refuses
// options it does not know.

#include <cstdio>
#include <cstring>

namespace {

// Compares the first argument with one option and either writes a fixed text to standard output or
// reports an error, so the same request gives the same listing on every run and needs no other
// file. The entries differ in what a reader has to cope with: upright screens such as 224 x 288
// with aspect 3 to 4, sideways ones up to 640 x 480, and a vector screen that has no x or y at
// all. The raw string needs its LISTING delimiter, because a description such as "Star Fury
// (World)" contains a bracket followed by a quote, which would end a plain raw string there.
constexpr char kListing[] = R"LISTING(// demo listing

game (
	name starfury
	description "Star Fury (World)"
	year 1982
	manufacturer "Demo Works"
	rom ( name sf1.bin size 8192 crc 1a2b3c4d region maincpu offset 0 )
	chip ( type cpu name Z80 clock 3072000 )
	video ( screen raster orientation vertical x 224 y 288 aspectx 3 aspecty 4 freq 60.606061 )
	sound ( channels 1 )
	input ( players 2 control joy4way buttons 1 coins 2 )
	driver ( status good color good sound good )
)

game (
	name gridrun
	description "Grid Runner"
	year 1984
	manufacturer "Demo Works"
	rom ( name gr.1 size 16384 crc 0f0f0f0f region maincpu offset 0 )
	chip ( type cpu name M6809 clock 1536000 )
	video ( screen raster orientation horizontal x 256 y 224 aspectx 4 aspecty 3 freq 60.000000 )
	sound ( channels 1 )
	input ( players 2 control joy8way buttons 2 coins 2 )
	driver ( status good color good sound good )
)

game (
	name tallquest
	description "Tall Quest (interlaced)"
	year 1989
	manufacturer "Demo Works"
	rom ( name tq.1 size 65536 crc 12121212 region maincpu offset 0 )
	chip ( type cpu name 68000 clock 8000000 )
	video ( screen raster orientation horizontal x 512 y 448 aspectx 4 aspecty 3 freq 59.940000 )
	sound ( channels 2 )
	input ( players 2 control joy8way buttons 3 coins 2 )
	driver ( status good color good sound good )
)

game (
	name wideblast
	description "Wide Blast"
	year 1991
	manufacturer "Demo Works"
	rom ( name wb.1 size 65536 crc 34343434 region maincpu offset 0 )
	chip ( type cpu name 68000 clock 12000000 )
	video ( screen raster orientation horizontal x 384 y 224 aspectx 4 aspecty 3 freq 59.185606 )
	sound ( channels 2 )
	input ( players 2 control joy8way buttons 6 coins 2 )
	driver ( status good color good sound good )
)

game (
	name hirace
	description "Hi-Res Racer"
	year 1993
	manufacturer "Demo Works"
	rom ( name hr.1 size 131072 crc 56565656 region maincpu offset 0 )
	chip ( type cpu name V60 clock 16000000 )
	video ( screen raster orientation horizontal x 640 y 480 aspectx 4 aspecty 3 freq 60.000000 )
	sound ( channels 2 )
	input ( players 1 control paddle buttons 2 coins 2 )
	driver ( status good color good sound good )
)

game (
	name odd264
	description "Odd Lines 264"
	year 1986
	manufacturer "Demo Works"
	rom ( name ol.1 size 32768 crc 78787878 region maincpu offset 0 )
	chip ( type cpu name Z80 clock 4000000 )
	video ( screen raster orientation horizontal x 256 y 260 aspectx 4 aspecty 3 freq 57.500000 )
	sound ( channels 1 )
	input ( players 2 control joy8way buttons 2 coins 2 )
	driver ( status good color good sound good )
)

game (
	name vecstorm
	description "Vector Storm"
	year 1981
	manufacturer "Demo Works"
	rom ( name vs.1 size 2048 crc 9a9a9a9a region maincpu offset 0 )
	chip ( type cpu name M6502 clock 1512000 )
	video ( screen vector orientation horizontal aspectx 4 aspecty 3 freq 60.000000 )
	sound ( channels 1 )
	input ( players 2 control stick buttons 4 coins 2 )
	driver ( status good color good sound good )
)

game (
	name tatecop
	description "Tate Cop"
	year 1995
	manufacturer "Demo Works"
	rom ( name tc.1 size 262144 crc bcbcbcbc region maincpu offset 0 )
	chip ( type cpu name SH2 clock 28636360 )
	video ( screen raster orientation vertical x 240 y 320 aspectx 3 aspecty 4 freq 60.000000 )
	sound ( channels 2 )
	input ( players 2 control joy8way buttons 3 coins 2 )
	driver ( status good color good sound good )
)
)LISTING";

}  // namespace

// Looks at the first argument alone; whatever follows -listinfo is ignored. The exit code tells a
// caller which way it went: 0 with a listing, 6 with none.
int main(int argc, char** argv) {
  // Without arguments the option becomes an empty string, so the comparison below has valid text
  // to read and the run ends as a refusal with nothing after the colon.
  const char* option = argc > 1 ? argv[1] : "";
  if (std::strcmp(option, "-listinfo") != 0) {
    // Goes to the error stream, so a caller that saves standard output to a file gets an empty
    // file and not an error line mixed into a listing.
    std::fprintf(stderr, "Error: unknown option: %s\n", option);
    return 6;
  }
  // fputs adds no line end of its own and needs none, as the text already ends with one after its
  // last bracket. It also takes the text literally, so a percent sign in an added description
  // would need no escaping, as it would in a printf format.
  std::fputs(kListing, stdout);
  return 0;
}
