// The face every container among the storable classes shows: its container delegate, through
// which any caller counts, searches, takes, clones, adds and removes entries.
#pragma once

namespace vix {

class int_Database;

// A container derives from this beside tmp_Data and answers DATABASE with the delegate it
// created in its constructor.
class tmp_Database {
 public:
  virtual ~tmp_Database() = default;
  virtual int_Database& DATABASE() = 0;
};

}  // namespace vix
