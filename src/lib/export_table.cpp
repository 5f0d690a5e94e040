#include "lib/export_table.h"

#include <mutex>
#include <vector>

namespace sonitag::lib {

namespace {

struct ExportTable {
  std::mutex lock;
  std::vector<ExportEntry> entries;
};

// Built on first use, so that it exists whichever static initializer appends first.
ExportTable& export_table() {
  static ExportTable table;
  return table;
}

}  // namespace

bool register_export(ExportEntry entry) {
  ExportTable& table = export_table();
  std::lock_guard lock(table.lock);
  table.entries.push_back(entry);
  return true;
}

void for_each_export(const std::function<void(const ExportEntry&)>& visit) {
  ExportTable& table = export_table();
  std::lock_guard lock(table.lock);
  for (const ExportEntry& entry : table.entries) visit(entry);
}

}  // namespace sonitag::lib
