// Conversion limited to the K most used palette entries of the picture.
#pragma once

void ConvertLimited2();
void ConvertLimited4();
void ConvertLimited16();
void ConvertLimited64();
void ConvertLimited256();
