# The toolbar icons, compiled into zan_app as the resource ":/icons/<file>.svg". With a target,
# qt_add_resources builds the resource as object files that every program linking zan_app (the
# editor and its tests) links in directly, so the static library cannot drop it.
qt_add_resources(zan_app "zan_icons"
  PREFIX "/icons"
  BASE "${CMAKE_CURRENT_LIST_DIR}"
  FILES
  ${CMAKE_CURRENT_LIST_DIR}/clear-labels.svg
  ${CMAKE_CURRENT_LIST_DIR}/clear-widths.svg
  ${CMAKE_CURRENT_LIST_DIR}/convert-node-to-a-shape-point.svg
  ${CMAKE_CURRENT_LIST_DIR}/convert-shape-point-to-a-node.svg
  ${CMAKE_CURRENT_LIST_DIR}/desire-line-expressions.svg
  ${CMAKE_CURRENT_LIST_DIR}/east-space.svg
  ${CMAKE_CURRENT_LIST_DIR}/finish-node-plot.svg
  ${CMAKE_CURRENT_LIST_DIR}/format.svg
  ${CMAKE_CURRENT_LIST_DIR}/get-widths.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-delete.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-direction.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-expressions.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-intersect.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-intervals.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-labels.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-open.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-plot-open.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-plot.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-reinitialize.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-splice.svg
  ${CMAKE_CURRENT_LIST_DIR}/link-split.svg
  ${CMAKE_CURRENT_LIST_DIR}/loop-play.svg
  ${CMAKE_CURRENT_LIST_DIR}/loop-stop.svg
  ${CMAKE_CURRENT_LIST_DIR}/loop-though-networks-settings.svg
  ${CMAKE_CURRENT_LIST_DIR}/move-cursor-east.svg
  ${CMAKE_CURRENT_LIST_DIR}/move-cursor-north.svg
  ${CMAKE_CURRENT_LIST_DIR}/move-cursor-south.svg
  ${CMAKE_CURRENT_LIST_DIR}/move-cursor-west.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-delete.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-expressions.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-intervals.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-labels.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-merge.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-move.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-open.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-plot-open.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-plot.svg
  ${CMAKE_CURRENT_LIST_DIR}/node-reinitialize.svg
  ${CMAKE_CURRENT_LIST_DIR}/north-space.svg
  ${CMAKE_CURRENT_LIST_DIR}/polygon-delete.svg
  ${CMAKE_CURRENT_LIST_DIR}/polygon-insert.svg
  ${CMAKE_CURRENT_LIST_DIR}/polygon-move.svg
  ${CMAKE_CURRENT_LIST_DIR}/put-widths.svg
  ${CMAKE_CURRENT_LIST_DIR}/refresh.svg
  ${CMAKE_CURRENT_LIST_DIR}/reset-all-entity-labels.svg
  ${CMAKE_CURRENT_LIST_DIR}/save-network.svg
  ${CMAKE_CURRENT_LIST_DIR}/select-object.svg
  ${CMAKE_CURRENT_LIST_DIR}/shape-point-insert.svg
  ${CMAKE_CURRENT_LIST_DIR}/shape-point-open.svg
  ${CMAKE_CURRENT_LIST_DIR}/shape-point-remove.svg
  ${CMAKE_CURRENT_LIST_DIR}/south-space.svg
  ${CMAKE_CURRENT_LIST_DIR}/undelete-node-link.svg
  ${CMAKE_CURRENT_LIST_DIR}/west-space.svg
  ${CMAKE_CURRENT_LIST_DIR}/width-status.svg
  ${CMAKE_CURRENT_LIST_DIR}/zoom-in.svg
  ${CMAKE_CURRENT_LIST_DIR}/zoom-out.svg
)
