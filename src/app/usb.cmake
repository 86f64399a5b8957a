# The menus' "保存到U盘" and "发送到U盘" commands.
target_sources(qvui PRIVATE
  app/usbcommands.cpp app/usbcommands.h
)
