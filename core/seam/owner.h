// SPDX-License-Identifier: GPL-2.0-only
// The one shape of the core's owners: a move-only holder of one resource that the
// platform gave, released when the owner goes on every exit path.
#pragma once

// Traits name the handle type, the value that holds nothing, and how a held
// resource is given back:
//   struct T { using handle = ...; static constexpr handle none = ...;
//              static void free(handle); };
template <typename Traits> class owner {
public:
    using handle = typename Traits::handle;

    owner() = default;
    explicit owner(handle resource) : resource_(resource) {}
    owner(owner &&other) : resource_(other.release()) {}
    owner &operator=(owner &&other)
    {
        reset(other.release());
        return *this;
    }
    owner(const owner &) = delete;
    owner &operator=(const owner &) = delete;
    ~owner() { reset(); }

    handle get() const { return resource_; }
    explicit operator bool() const { return resource_ != Traits::none; }
    // Hands the resource to a caller that gives it back itself.
    [[nodiscard]] handle release()
    {
        const handle resource = resource_;
        resource_ = Traits::none;
        return resource;
    }
    void reset(handle resource = Traits::none)
    {
        if (resource_ != Traits::none)
            Traits::free(resource_);
        resource_ = resource;
    }

private:
    handle resource_ = Traits::none;
};
