// sound.h — sound effects, music and video.
//
// Sound effects (WAV files in 128 slots, several voices each)
//   LOADSOUND (file, slot, copies)  loads a WAV into slot 0..127 with 1..4 voices;
//                                   a missing file leaves the slot as it was
//   PLAYSOUND (slot, pan, volume)   plays the slot once: pan -1 left .. 1 right,
//                                   volume 0 silent .. 1 full (linear amplitude)
//   HUSH ()                         stops every slot
// Music (one at a time; SHOWSCREEN starts it again when it has played out)
//   PLAYMUSIC (file)                stops the music, starts file: 0, or 3 when the
//                                   file is missing or cannot be played
//   STOPMUSIC ()                    stops and forgets the music
// Video (fills the window keeping its shape; returns when it ends or on a key or click)
//   PLAYMOVIE (file)                plays once: 0, or 3 when missing or unplayable
//   LOOPMOVIE (file)                repeats until a key or mouse button is pressed
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

void LOADSOUND(CyStr file, double slot, double copies);
void PLAYSOUND(double slot, double pan, double volume);
void HUSH();

double PLAYMUSIC(CyStr file);
double STOPMUSIC();

double PLAYMOVIE(CyStr file);
double LOOPMOVIE(CyStr file);

}  // namespace __TARNEX__
