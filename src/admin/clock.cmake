# The clock: setting and reading the card's clock, its drift, and the clock display between
# programs.
target_sources(qvcore PRIVATE
  admin/clock.cpp admin/clock.h
)
target_sources(qvui PRIVATE
  admin/ui/clockdialog.cpp admin/ui/clockdialog.h
)
