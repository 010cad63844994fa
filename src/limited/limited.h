// Conversion limited to the K most used palette entries of the picture.
#pragma once

#include "engine/engine.h"

void ConvertLimited2(ConversionDisplay* display = nullptr);
void ConvertLimited4(ConversionDisplay* display = nullptr);
void ConvertLimited16(ConversionDisplay* display = nullptr);
void ConvertLimited64(ConversionDisplay* display = nullptr);
void ConvertLimited256(ConversionDisplay* display = nullptr);
