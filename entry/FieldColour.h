#pragma once
// The two colours of an entry field, which are its check state: attention (yellow) until the
// field's rule accepts its value, confirmed (lime) after.

namespace entry {

enum class FieldColour { Attention, Confirmed };

} // namespace entry
