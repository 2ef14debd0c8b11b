// The colour part Color of the graphics container: resolves system colours, splits colours
// into their channels, brightens, darkens and mixes them, and steps through a cycle of four.
//
// A colour holds red in bits 0-7, green in 8-15 and blue in 16-23; bit 31 marks a system
// colour whose low byte indexes the colour scheme. There is no Windows colour scheme here:
// system colours come from one table of the 31 classic ("Windows Classic") values, an index
// outside it resolves to black, as the system reports for an unknown index; any other colour
// comes back as a 24-bit display shows it (its low 24 bits). Fractions round half to even.
// Composing a colour takes a channel above 255 as 255 and a negative one (MIX outside 0 to
// 100) as 0; a channel above 32767 raises the overflow error 6, and so does a percentage that
// gives no number at all.
#pragma once

#include <cstdint>

namespace vix {

class cls_GraphicsColor {
 public:
  int32_t REAL(int32_t pColor);
  void SPLIT(int32_t pColor, int32_t& rR, int32_t& rG, int32_t& rB);
  int32_t BRIGHTER(int32_t pColor, double pPercent = 20);
  int32_t DARKER(int32_t pColor, double pPercent = 20);
  // pMix percent of the second colour.
  int32_t MIX(int32_t pFirst, int32_t pMix, int32_t pSecond);
  // The colour after pOldColor in the cycle black, light blue, light red, green; -1: after the
  // colour this object returned last (black at first).
  int32_t Shift(int32_t pOldColor = -1);

 private:
  int32_t hCompose(double pRed, double pGreen, double pBlue);

  int32_t lastShift_ = 0;
};

}  // namespace vix
