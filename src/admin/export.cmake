# The USB export file: a header of the card's settings and a record of every program block, and
# the removable drives it is copied to.
target_sources(qvcore PRIVATE
  admin/exportfile.cpp admin/exportfile.h
  admin/removabledrives.cpp admin/removabledrives.h
)
# The wizard that writes it for a card and copies it to a stick.
target_sources(qvui PRIVATE
  admin/ui/usbwizard.cpp admin/ui/usbwizard.h
)
