# The panel picture kept in docs/ (so that the manual's link works in the source tree) is the one
# the build draws: cmake -DCOMMITTED=docs/cantorix-panel.png -DDRAWN=<build>/docs/cantorix-panel.png
# -P check_panel_picture.cmake. After a deliberate change of the panel, copy the drawn picture
# over the committed one; its diff is the review.
if(NOT EXISTS "${DRAWN}")
  message(FATAL_ERROR "${DRAWN} has not been drawn (build the cantorix_docs target)")
endif()
if(NOT EXISTS "${COMMITTED}")
  message(FATAL_ERROR "${COMMITTED} is missing: the manual links it")
endif()
file(SHA256 "${COMMITTED}" committed)
file(SHA256 "${DRAWN}" drawn)
if(NOT committed STREQUAL drawn)
  message(FATAL_ERROR "${COMMITTED} is not the panel the build draws (${DRAWN}); "
    "if the panel changed on purpose, copy the drawn picture over it")
endif()
