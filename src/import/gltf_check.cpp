// The glTF checks: a binary glTF's chunks against the file's size, and a walk of the JSON
// that keeps only the "children" lists of the top-level "nodes", whose tree is then measured
// without recursion.

#include "import/gltf_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dos_file.h"

namespace {

constexpr const char* TOO_DEEP = "nodes nested too deep";
constexpr const char* TOO_SHORT = "file ends too early";

uint32_t u32_at(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A JSON value, walked with the depth of its nesting bounded. Only the node lists are kept.
struct Json {
  const char* at = nullptr;
  const char* end = nullptr;
  bool too_deep = false;
  std::vector<std::vector<int64_t>> children;  // of each node of the top-level "nodes"

  void blank() {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  }
  bool take(char c) {
    blank();
    if (at < end && *at == c) {
      ++at;
      return true;
    }
    return false;
  }
  // A string; its text (escapes left as they are) between start and the closing quote.
  bool string(const char** start = nullptr, size_t* length = nullptr) {
    if (!take('"')) return false;
    const char* first = at;
    while (at < end && *at != '"') at += *at == '\\' ? 2 : 1;
    if (at >= end) return false;
    if (start != nullptr) *start = first;
    if (length != nullptr) *length = static_cast<size_t>(at - first);
    ++at;
    return true;
  }
  bool is_key(const char* key, const char* text, size_t length) {
    return std::strlen(key) == length && std::memcmp(key, text, length) == 0;
  }
  // Any value; `depth` containers hold it.
  bool value(int depth) {
    blank();
    if (at >= end) return false;
    if (*at == '{' || *at == '[') {
      if (depth >= GLTF_MAX_JSON_DEPTH) {
        too_deep = true;
        return false;
      }
      const char close = *at == '{' ? '}' : ']';
      const bool object = *at == '{';
      ++at;
      if (take(close)) return true;
      do {
        if (object && (!string() || !take(':'))) return false;
        if (!value(depth + 1)) return false;
      } while (take(','));
      return take(close);
    }
    if (*at == '"') return string();
    while (at < end && *at != ',' && *at != '}' && *at != ']' && *at != ' ' && *at != '\n' &&
           *at != '\r' && *at != '\t')
      ++at;
    return true;
  }
  // A node's object: its "children" kept, the rest walked over.
  bool node(int depth) {
    children.emplace_back();
    if (!take('{')) return value(depth);
    if (take('}')) return true;
    do {
      const char* key;
      size_t length;
      if (!string(&key, &length) || !take(':')) return false;
      if (is_key("children", key, length) && take('[')) {
        if (take(']')) continue;
        do {
          blank();
          int64_t n = 0;
          bool digits = false;
          while (at < end && *at >= '0' && *at <= '9' && n < INT32_MAX) {
            n = n * 10 + (*at++ - '0');
            digits = true;
          }
          children.back().push_back(digits ? n : -1);
          if (!value(depth + 2)) return false;
        } while (take(','));
        if (!take(']')) return false;
      } else if (!value(depth + 1)) {
        return false;
      }
    } while (take(','));
    return take('}');
  }
  // The top-level object, its "nodes" read node by node.
  bool document() {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      const char* key;
      size_t length;
      if (!string(&key, &length) || !take(':')) return false;
      if (is_key("nodes", key, length) && take('[')) {
        if (take(']')) continue;
        do {
          if (!node(2)) return false;
        } while (take(','));
        if (!take(']')) return false;
      } else if (!value(1)) {
        return false;
      }
    } while (take(','));
    return take('}');
  }
};

// The deepest chain of the node tree, measured from every node with a stack of its own;
// -1 when a node is its own ancestor. Children that are not nodes are left to Assimp.
int64_t tree_depth(const std::vector<std::vector<int64_t>>& children) {
  const auto count = static_cast<int64_t>(children.size());
  std::vector<int64_t> depth(children.size(), 0);  // 0 unvisited, -1 on the path, else depth
  std::vector<std::pair<int64_t, size_t>> path;    // a node and its next child to visit
  int64_t deepest = 0;
  for (int64_t start = 0; start < count; ++start) {
    if (depth[start] != 0) continue;
    path.push_back({start, 0});
    depth[start] = -1;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      const std::vector<int64_t>& list = children[node];
      if (next < list.size()) {
        const int64_t child = list[next++];
        if (child < 0 || child >= count) continue;
        if (depth[child] == -1) return -1;
        if (depth[child] == 0) {
          depth[child] = -1;
          path.push_back({child, 0});
        }
        continue;
      }
      int64_t own = 1;
      for (int64_t child : list) {
        if (child >= 0 && child < count && depth[child] + 1 > own) own = depth[child] + 1;
      }
      depth[node] = own;
      if (own > deepest) deepest = own;
      path.pop_back();
    }
  }
  return deepest;
}

const char* json_refusal(const char* text, size_t size) {
  Json json;
  json.at = text;
  json.end = text + size;
  json.document();
  if (json.too_deep) return TOO_DEEP;
  const int64_t depth = tree_depth(json.children);
  if (depth < 0) return "damaged file";
  return depth > GLTF_MAX_NODE_DEPTH ? TOO_DEEP : nullptr;
}

}  // namespace

bool is_gltf(const char* path, const char* head, size_t head_size) {
  return ends_with_any_case(path, ".gltf") || ends_with_any_case(path, ".glb") ||
         (head_size >= 4 && std::memcmp(head, "glTF", 4) == 0);
}

const char* gltf_refusal(const char* file, size_t size) {
  if (size < 4 || std::memcmp(file, "glTF", 4) != 0) return json_refusal(file, size);
  if (size < 20) return TOO_SHORT;
  const uint32_t version = u32_at(file + 4);
  // Version 1 keeps the JSON's length in its header; version 2 opens a chunk with it, and a
  // binary chunk may follow.
  const uint64_t json_length = u32_at(file + (version == 1 ? 12 : 12));
  if (json_length > size - 20) return TOO_SHORT;
  if (version != 1) {
    const uint64_t after = 20 + ((json_length + 3) & ~uint64_t{3});
    if (after + 8 <= size && u32_at(file + after) > size - after - 8) return TOO_SHORT;
  }
  return json_refusal(file + 20, json_length);
}
