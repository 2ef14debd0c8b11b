#include "screenserver/frm_AppDraw.h"

namespace vix {

// Constructs the annotation form under the name "frm_AppDraw" and keeps the program's context,
// moved in.
frm_AppDraw::frm_AppDraw(frm_AppDrawContext pContext)
    : forms::Form(QStringLiteral("frm_AppDraw")), context_(std::move(pContext)) {}
frm_AppDraw::~frm_AppDraw() = default;

void frm_AppDraw::SHOW() {}

}  // namespace vix
