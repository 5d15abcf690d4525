// Accent-insensitive matching for Vietnamese and English text. Crews type
// questions with or without diacritics ("vung bien", "Vùng biển", "VÙNG"),
// and a keyboard may send a letter precomposed (ầ) or as a base letter with
// combining marks; the guide search must treat all of these alike.
//
// Folding lower-cases with the full Unicode rules, then drops the combining
// marks U+0300..U+036F and maps each precomposed Vietnamese letter to its
// base letter. There is deliberately no normalisation step: decomposing
// would also fold letters of other languages (ñ, ç, ö) that are not in the
// table, and those stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace sondrel {

std::string fold_to_ascii(std::string_view text);

}  // namespace sondrel
