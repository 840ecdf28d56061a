// The colour of a line of the result view. The view's text stays plain, so that Copy, Save and
// Find see exactly what the job wrote; a file's lines are coloured from the kinds their block was
// written with, and every other line by LineTone, from its text, when it goes into the view.
#pragma once

#include <cstdint>
#include <string_view>

enum class TLineTone { Plain, Fault, Match, Warning };

// Fault: a verification's "校验结果: 不一致…", the reason line of an error block ("错误原因：…"),
// and a summary's count line that counts a mismatch or an unreadable file.
// Match: "校验结果: 一致". A publisher's signature: "签名: 有效…" Match, "签名: 无效…" Fault,
// "签名: 无法验证…" Warning. Every other line is Plain.
TLineTone LineTone(std::wstring_view Line);

// The colour (COLORREF layout, 0x00BBGGRR) that draws Tone on Background: of a dark and a light
// red (green, yellow), the one that stands out more from Background, so that it reads on the light
// window of most themes and on a dark one alike. Plain lines keep Text.
uint32_t ToneColour(TLineTone Tone, uint32_t Background, uint32_t Text);
