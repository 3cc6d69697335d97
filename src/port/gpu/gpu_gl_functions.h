// The OpenGL 4.5 core entry points the GPU layer calls, loaded through SDL once a context is
// current. Only the GPU layer's own files include this.
#pragma once

// Makes glcorearb.h declare the real function prototypes, not just the PFNGL pointer types. The
// macros below take decltype(&::glEnable) and the like, which compiles only when those prototypes
// are visible. It must therefore stand before the include, and glcorearb.h must not have been
// included earlier without it, since its include guard would then keep the prototypes out. The
// prototypes serve only as types inside decltype, which is unevaluated, so these uses need no
// symbol from a GL library at link time.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

// Names are listed without their gl prefix, and X is the macro applied to each one. The same list
// declares the pointers here, then defines and loads them in the source file, so adding a name
// once is enough for all three. A name must exist in glcorearb.h with the prefix added, and must
// appear only once across this list and the optional one, because a repeat would define the same
// variable twice. Being listed here makes an entry point required: if its lookup gives null, Load
// returns false. Every line except the last needs its closing backslash.
#define PORT_GPU_GL_FUNCTIONS(X)                                                                             \
    X(GetString)                                                                                             \
    X(GetIntegerv)                                                                                           \
    X(GetError)                                                                                              \
    X(Enable)                                                                                                \
    X(Disable)                                                                                               \
    X(Finish) X(Flush) X(ClipControl) X(FrontFace) X(CullFace) X(PolygonMode) X(PolygonOffset) X(            \
        DepthFunc) X(DepthMask) X(ColorMask) X(BlendFuncSeparate) X(BlendEquationSeparate) X(BlendColor)     \
        X(StencilFuncSeparate) X(StencilOpSeparate) X(StencilMask) X(SampleMaski) X(ViewportIndexedf) X(Scissor) X(     \
            DepthRangeIndexed) X(PixelStorei) X(CreateTextures) X(GenTextures) X(DeleteTextures)             \
            X(TextureStorage2D) X(TextureStorage2DMultisample) X(TextureSubImage2D) X(TextureSubImage3D) X(  \
                CompressedTextureSubImage2D) X(CompressedTextureSubImage3D) X(GetTextureImage)               \
                X(GetTextureSubImage) X(GetCompressedTextureSubImage) X(TextureParameteri) X(BindTextureUnit) X(TextureView) X(              \
                    CopyImageSubData) X(CreateBuffers) X(DeleteBuffers) X(NamedBufferStorage)                \
                    X(NamedBufferSubData) X(BindBufferBase) X(CreateFramebuffers) X(DeleteFramebuffers) X(   \
                        NamedFramebufferTexture) X(NamedFramebufferDrawBuffer)                               \
                        X(NamedFramebufferDrawBuffers) X(NamedFramebufferReadBuffer) X(                      \
                            CheckNamedFramebufferStatus) X(BindFramebuffer) X(BlitNamedFramebuffer)          \
                            X(ClearNamedFramebufferfv) X(ClearNamedFramebufferfi) X(                         \
                                ClearNamedFramebufferiv) X(CreateSamplers) X(DeleteSamplers)                 \
                                X(SamplerParameteri) X(SamplerParameterf) X(SamplerParameterfv) X(           \
                                    BindSampler) X(CreateShaderProgramv) X(DeleteProgram) X(GetProgramiv)    \
                                    X(GetProgramInfoLog) X(GenProgramPipelines) X(DeleteProgramPipelines) X( \
                                        BindProgramPipeline) X(UseProgramStages) X(GetProgramInterfaceiv)    \
                                        X(GetProgramResourceiv) X(GetProgramResourceName)                    \
                                            X(UniformBlockBinding) X(ProgramUniform1i) X(GetUniformiv) X(CreateVertexArrays) \
                                                X(DeleteVertexArrays) X(BindVertexArray)                     \
                                                    X(EnableVertexArrayAttrib) X(VertexArrayAttribFormat)    \
                                                        X(VertexArrayAttribIFormat)                          \
                                                            X(VertexArrayAttribBinding)                      \
                                                                X(VertexArrayVertexBuffer)                   \
                                                                    X(VertexArrayElementBuffer)              \
                                                                        X(DrawElementsBaseVertex)            \
                                                                            X(GetInternalformativ)           \
                                                                                X(GetGraphicsResetStatus) X(ReadPixels) X(GetNamedFramebufferParameteriv) X(BindTexture) X(TexImage2D) X(GetTextureLevelParameteriv)

// Entry points the layer can do without: null where the driver lacks them.
#define PORT_GPU_GL_OPTIONAL_FUNCTIONS(X) X(DrawElementsInstancedBaseVertex)

namespace port::gpu::gl
{

// Enable becomes extern decltype(&::glEnable) Enable, a pointer with the exact signature and
// calling convention of the prototype. It lives in port::gpu::gl, so callers write gl::Enable(...)
// and it does not clash with the global glEnable.
#define PORT_GPU_GL_DECLARE(name) extern decltype(&::gl##name) name;
// No semicolon follows because the macro supplies one per name. The helper macro is undefined
// afterwards, while both lists stay defined for the source file to expand again.
PORT_GPU_GL_FUNCTIONS(PORT_GPU_GL_DECLARE)
PORT_GPU_GL_OPTIONAL_FUNCTIONS(PORT_GPU_GL_DECLARE)
#undef PORT_GPU_GL_DECLARE

// Loads every entry point from the current context; false when a required one is missing.
// Not thread-safe; call once a context is current.
bool Load();

} // namespace port::gpu::gl
