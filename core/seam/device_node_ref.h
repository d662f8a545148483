// The owner of a counted device-tree node reference.
#pragma once

#include "core/seam/kernel_api.h"

// Holds one reference to a node and drops it when the owner goes; release() hands
// the reference to a callee that drops it itself (the kernel's node searches drop
// the node they start from).
class device_node_ref {
public:
    explicit device_node_ref(device_node *node) : node_(node) {}
    device_node_ref(const device_node_ref &) = delete;
    device_node_ref &operator=(const device_node_ref &) = delete;
    ~device_node_ref()
    {
        if (node_)
            scfg_of_node_put(node_);
    }

    device_node *get() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    [[nodiscard]] device_node *release()
    {
        device_node *node = node_;
        node_ = nullptr;
        return node;
    }

private:
    device_node *node_;
};
