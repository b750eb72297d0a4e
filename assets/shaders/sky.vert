// The sky gradient over the whole target, at the far plane, so it shows only
// where nothing was drawn. A grid of uGrid x uGrid cells (6 vertices each)
// carries the colour worked out per vertex: the gradient is smooth enough for
// that, and the fragment stage (the costly one on a software rasteriser) then
// does no more than pass the colour on.
uniform mat4 uInverseViewProj;
uniform int uGrid;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uHorizonColor;
uniform vec3 uZenithColor;
uniform vec3 uBelowColor;

out vec3 vColor;

void main() {
    int cell = gl_VertexID / 6;
    int corner = gl_VertexID - cell * 6;
    // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    vec2 p = vec2(float(cell - (cell / uGrid) * uGrid + cx), float(cell / uGrid + cy)) / float(uGrid) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(uHorizonColor, uZenithColor, sqrt(up));
    c = mix(c, uBelowColor, clamp(-dir.y * 4.0, 0.0, 1.0));
    float glow = pow(max(dot(dir, uSunDirection), 0.0), 6.0);
    c += vec3(1.0, 0.93, 0.75) * glow * 0.18;
    vColor = min(c, vec3(1.0));
    gl_Position = vec4(p, 1.0, 1.0);
}
