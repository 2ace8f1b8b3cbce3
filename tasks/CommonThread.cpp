// see CommonThread.h
