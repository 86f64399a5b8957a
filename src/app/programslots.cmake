# The program node's "设置编号" and "删除节目..." commands.
target_sources(qvui PRIVATE
  app/programslotcommands.cpp app/programslotcommands.h
)
