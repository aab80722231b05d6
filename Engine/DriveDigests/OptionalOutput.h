#pragma once

namespace digest {

// Stores into an output the caller may have left out.
template <typename T>
void Put(T* out, T value) {
    if (out != nullptr)
        *out = value;
}

}  // namespace digest
